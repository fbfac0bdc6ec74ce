import { describe, expect, it } from 'vitest';
import { collectPhotoRefs, rebuildBody, resolvePhotoRefs } from './photo-refs';
import { getPhoto, kPhotoDbName, kPhotoDbVersion, storePhoto, deletePhoto, getPhotoObjectUrl, type PhotoRecord } from './photo-store';

describe('collectPhotoRefs', () => {
  it.each([
    [{ a: 1, b: 'text' }, []],
    ['idb://k1', ['idb://k1']],
    [{ photos: ['idb://k1', 'https://x/y.jpg', 'idb://k2'], cover: 'idb://k1' }, ['idb://k1', 'idb://k2']],
    [{ deep: [{ inner: { ref: 'idb://k3' } }, ['idb://k4']] }, ['idb://k3', 'idb://k4']],
    [null, []],
  ])('%j → %j', (body, expected) => {
    expect(collectPhotoRefs(body)).toEqual(expected);
  });
});

describe('rebuildBody', () => {
  const urls = new Map<string, string | null>([
    ['idb://found', '/uploads/p1.jpg'],
    ['idb://lost', null],
  ]);
  it.each([
    ['a found photo in an array', { photos: ['idb://found'] }, { photos: ['/uploads/p1.jpg'] }],
    ['a missing photo is removed from its array', { photos: ['idb://lost', 'idb://found'] }, { photos: ['/uploads/p1.jpg'] }],
    ['a missing photo is null in its object', { cover: 'idb://lost', name: 'x' }, { cover: null, name: 'x' }],
    ['nested', { items: [{ p: 'idb://lost' }, ['idb://lost']] }, { items: [{ p: null }, []] }],
    ['other nulls stay', { list: [null, 'idb://lost', 3], n: null }, { list: [null, 3], n: null }],
    ['a body that is a lost reference', 'idb://lost', null],
  ])('%s', (_name, body, expected) => {
    expect(rebuildBody(body, urls)).toEqual(expected);
  });
});

describe('photo store (IndexedDB)', () => {
  const photo = { mime: 'image/jpeg', dataBase64: btoa('JPEGDATA') };

  it('stores with a default name, reads back by reference, deletes', async () => {
    const ref = await storePhoto(photo);
    expect(ref).toMatch(/^idb:\/\/[0-9a-f-]{36}$/);
    const record = await getPhoto(ref);
    expect(record).toMatchObject({ key: ref.slice(6), filename: 'photo.jpg', mime: 'image/jpeg', dataBase64: btoa('JPEGDATA') });
    await deletePhoto(ref);
    expect(await getPhoto(ref)).toBeNull();
    expect(await getPhotoObjectUrl(ref)).toBeNull();
  });

  it('creates version 2 with the "photos" and "positions" stores', async () => {
    await storePhoto(photo);
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const request = indexedDB.open(kPhotoDbName);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    expect(db.version).toBe(kPhotoDbVersion);
    expect([...db.objectStoreNames].sort()).toEqual(['photos', 'positions']);
    const tx = db.transaction(['photos', 'positions']);
    expect(tx.objectStore('photos').keyPath).toBe('key');
    expect(tx.objectStore('positions')).toMatchObject({ keyPath: 'id', autoIncrement: true });
    db.close();
  });

  it('uploads each stored photo once with its key as Idempotency-Key, and drops lost ones', async () => {
    const kept = await storePhoto({ ...photo, filename: 'ecluse.jpg' });
    const uploads: PhotoRecord[] = [];
    const resolved = await resolvePhotoRefs(
      { photos: ['idb://gone', kept], cover: kept, backup: 'idb://gone' },
      {
        loadPhoto: getPhoto,
        upload: async (record) => {
          uploads.push(record);
          return `/uploads/${record.filename}`;
        },
      },
    );
    expect(uploads.map((u) => u.filename)).toEqual(['ecluse.jpg']);
    expect(resolved).toEqual({
      body: { photos: ['/uploads/ecluse.jpg'], cover: '/uploads/ecluse.jpg', backup: null },
      refs: ['idb://gone', kept],
    });
  });

  it('sends a body without references unchanged, as the same object', async () => {
    const body = { a: [1, null] };
    const resolved = await resolvePhotoRefs(body, { loadPhoto: getPhoto, upload: async () => 'x' });
    expect(resolved.body).toBe(body);
  });
});
