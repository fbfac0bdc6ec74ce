import { describe, expect, it } from 'vitest';
import { createIdentityStore, emptyIdentity, type IdentityStorage } from './identity';

function memoryStorage(initial: Record<string, unknown>) {
  const data = new Map(Object.entries(structuredClone(initial)));
  const storage: IdentityStorage = {
    get: async (key) => (data.has(key) ? structuredClone(data.get(key)) : null),
    set: async (key, value) => void data.set(key, structuredClone(value)),
    delete: async (key) => void data.delete(key),
  };
  return { storage, data: () => Object.fromEntries(data) };
}

const boat = (id: string, extra: Record<string, unknown> = {}) => ({ boatId: id, boatName: `Bateau ${id}`, ...extra });
const stored = (id: string, extra: Record<string, unknown> = {}) => ({ ...emptyIdentity(), ...boat(id), ...extra });

describe('loading the machine identity', () => {
  it.each([
    {
      name: 'the device record wins, merged over the empty one',
      files: { device: { boatId: 'd1' }, byUser: { u1: boat('x') }, identity: boat('y') },
      loaded: { ...emptyIdentity(), boatId: 'd1' },
      after: { device: { boatId: 'd1' }, byUser: { u1: boat('x') }, identity: boat('y') },
    },
    {
      name: "the current user's entry of the per-user map moves to device",
      files: { byUser: { u0: boat('other'), u1: boat('mine') }, identity: boat('y') },
      loaded: stored('mine'),
      after: { byUser: { u0: boat('other'), u1: boat('mine') }, identity: boat('y'), device: stored('mine') },
    },
    {
      name: 'without an own entry the first entry naming a boat is taken',
      files: { byUser: { u7: { serialPort: 'COM1' }, u8: boat('b8'), u9: boat('b9') } },
      loaded: stored('b8'),
      after: { byUser: { u7: { serialPort: 'COM1' }, u8: boat('b8'), u9: boat('b9') }, device: stored('b8') },
    },
    {
      name: 'an entry with only a serial port is migrated too',
      files: { byUser: { u1: { serialPort: 'COM3', serialBaudRate: 9600 } } },
      loaded: { ...emptyIdentity(), serialPort: 'COM3', serialBaudRate: 9600 },
      after: { byUser: { u1: { serialPort: 'COM3', serialBaudRate: 9600 } }, device: { ...emptyIdentity(), serialPort: 'COM3', serialBaudRate: 9600 } },
    },
    {
      name: 'an empty own entry falls through to the single record, which is removed',
      files: { byUser: { u1: {}, u2: boat('b2') }, identity: boat('old') },
      loaded: stored('old'),
      after: { byUser: { u1: {}, u2: boat('b2') }, device: stored('old') },
    },
    {
      name: 'a single record without boat or port is left alone',
      files: { identity: { boatName: 'sans id' } },
      loaded: emptyIdentity(),
      after: { identity: { boatName: 'sans id' } },
    },
    { name: 'nothing stored gives the empty record and writes nothing', files: {}, loaded: emptyIdentity(), after: {} },
  ])('$name', async ({ files, loaded, after }) => {
    const memory = memoryStorage(files);
    const store = createIdentityStore(memory.storage);
    await expect(store.loadIdentity('u1')).resolves.toEqual(loaded);
    expect(memory.data()).toEqual(after);
    // A second load reads the migrated record as it is.
    await expect(store.loadIdentity('u1')).resolves.toEqual(loaded);
  });

  it('saves by merging into the stored record and stamping it; clearing drops the older keys', async () => {
    const memory = memoryStorage({ device: stored('b1', { serialPort: 'COM2', serialBaudRate: 38400 }), byUser: { u1: boat('x') }, identity: boat('y') });
    const store = createIdentityStore(memory.storage);
    const saved = await store.saveIdentity({ boatId: 'b2', boatName: 'Deux' }, new Date('2026-03-01T10:00:00Z'));
    expect(saved).toEqual({ boatId: 'b2', boatName: 'Deux', serialPort: 'COM2', serialBaudRate: 38400, updatedAt: '2026-03-01T10:00:00.000Z' });
    expect(memory.data().device).toEqual(saved);

    const cleared = await store.clearIdentity(new Date('2026-03-02T10:00:00Z'));
    expect(cleared).toEqual({ ...emptyIdentity(), updatedAt: '2026-03-02T10:00:00.000Z' });
    expect(memory.data()).toEqual({ device: cleared });
    // The cleared record stops any later migration from the older keys.
    await expect(store.loadIdentity('u1')).resolves.toEqual(cleared);
  });
});
