// Engine power and readings.
import { isKnownNumber } from '../core/format/numbers';
import type { Engine } from './fleet-types';

export const kHpPerKw = 1.36;

export function enginePowerHp(engine: Pick<Engine, 'power_hp' | 'power_kw'>): number | null {
  if (isKnownNumber(engine.power_hp) && engine.power_hp > 0) return engine.power_hp;
  if (isKnownNumber(engine.power_kw) && engine.power_kw > 0) return Math.round(engine.power_kw * kHpPerKw);
  return null;
}

/** The propulsion engines' count and installed power in hp. */
export function installedPower(engines: readonly Pick<Engine, 'is_propulsion' | 'power_hp' | 'power_kw'>[]): { count: number; hp: number } {
  const propulsion = engines.filter((e) => e.is_propulsion);
  return { count: propulsion.length, hp: propulsion.reduce((sum, e) => sum + (enginePowerHp(e) ?? 0), 0) };
}
