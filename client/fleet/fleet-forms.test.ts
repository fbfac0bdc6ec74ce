import { describe, expect, it } from 'vitest';
import { interventionLine } from './boat-equipments-page';
import { engineBody } from './engines-tab';

const values = {
  label: ' Moteur bâbord ', is_propulsion: true, tracks_hours: true, is_main: true, brand: 'Caterpillar', model: ' ', power_hp: '700',
  power_kw: '', serial_number: '', commissioning_date: '2008-03-01', initial_hours: '1 200,5',
};

describe('engine writes', () => {
  it.each<['add' | 'edit' | 'replace', Record<string, unknown>, string[]]>([
    ['add', { label: 'Moteur bâbord', is_main: true, initial_hours: 1200.5, model: null, power_hp: 700, power_kw: null }, []],
    ['edit', { is_main: true }, ['initial_hours']],
    ['replace', { initial_hours: 1200.5 }, ['is_main']],
  ])('%s sends its fields', (mode, expected, absent) => {
    const body = engineBody(values, mode);
    expect(body).toMatchObject(expected);
    for (const key of absent) expect(body).not.toHaveProperty(key);
  });

  it('sends no starting hours for an engine without a counter', () => {
    expect(engineBody({ ...values, tracks_hours: false }, 'add')).not.toHaveProperty('initial_hours');
  });
});

describe('intervention history', () => {
  it.each<[Record<string, unknown>, string | null, string, number]>([
    [{ id: '1', completed_at: '2026-05-02', scheduled_at: '2026-05-01', created_at: '2026-04-01', title: 'Vidange', reference: 'INT-1', parts_cost_eur: 120, labour_cost_eur: 80, external_cost_eur: 0 }, '2026-05-02', 'Vidange', 200],
    [{ id: '2', scheduled_at: '2026-06-01', created_at: '2026-04-01', reference: 'INT-2', external_cost_eur: 950 }, '2026-06-01', 'INT-2', 950],
    [{ id: '3', created_at: '2026-04-01' }, '2026-04-01', '', 0],
  ])('dates, titles and costs %j', (intervention, date, title, cost) => expect(interventionLine(intervention as never)).toEqual({ date, title, cost }));
});
