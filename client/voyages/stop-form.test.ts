import { describe, expect, it } from 'vitest';
import { stopBody, type StopForm, stopFormRefusal } from './stop-form';

describe('stop form', () => {
  const form = (v: Partial<StopForm>): StopForm => ({
    stopType: 'loading', port: 'Rouen', eurisIsrs: null, plannedAt: '', actualAt: '', cargoType: '', cargoTonnageT: '',
    cargoContainerCount: '', cargoDescription: '', loiPlancheHours: '', surestariesHours: '', notes: '', ...v,
  });

  it.each([
    [{ port: '  ' }, 'voyages.stop.port_required'],
    [{ surestariesHours: '2,5' }, null],
    [{ surestariesHours: '-1' }, 'voyages.stop.surestaries_invalid'],
    [{ surestariesHours: 'abc' }, 'voyages.stop.surestaries_invalid'],
  ])('stop check %o', (fields, refusal) => {
    expect(stopFormRefusal(form(fields))?.key ?? null).toBe(refusal);
  });

  it('sends decimal-comma surestaries, and none for a transit', () => {
    expect(stopBody(form({ surestariesHours: '2,5' })).surestariesHours).toBe(2.5);
    expect(stopBody(form({ stopType: 'transit', surestariesHours: '2,5' })).surestariesHours).toBeNull();
  });
});
