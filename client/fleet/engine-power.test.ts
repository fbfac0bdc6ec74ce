import { describe, expect, it } from 'vitest';
import { installedPower } from './engine-power';

describe('engine power', () => {
  it.each<[string, { is_propulsion: boolean; power_hp: number | null; power_kw: number | null }[], number, number]>([
    ['500 ch and 300 kW', [{ is_propulsion: true, power_hp: 500, power_kw: null }, { is_propulsion: true, power_hp: null, power_kw: 300 }], 2, 908],
    ['a bow thruster left out', [{ is_propulsion: true, power_hp: 700, power_kw: null }, { is_propulsion: false, power_hp: null, power_kw: 368 }], 1, 700],
    ['hp preferred over kW', [{ is_propulsion: true, power_hp: 240, power_kw: 176 }], 1, 240],
    ['no power known', [{ is_propulsion: true, power_hp: null, power_kw: null }, { is_propulsion: true, power_hp: 0, power_kw: 0 }], 2, 0],
  ])('%s', (_what, engines, count, hp) => expect(installedPower(engines)).toEqual({ count, hp }));
});
