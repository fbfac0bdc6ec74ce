import { describe, expect, it } from 'vitest';
import { isReplaceableLock, lockAlternativeChoices, lockReplacedMessage } from './lock-replacement';

describe('replacing a lock', () => {
  it.each([
    ['FRADYSEIAVLOCKS00729', true],
    ['frchtseiavlocks00369', true],
    ['FRXXXLOCKS', false],
    ['FRXXXBRIDG00012', false],
    ['', false],
    [null, false],
  ])('code %s replaceable: %s', (code, expected) => {
    expect(isReplaceableLock(code)).toBe(expected);
  });

  it('offers only alternatives with a code, distances in km to one decimal', () => {
    const choices = lockAlternativeChoices([
      { isrs_code: 'FRBOUSEIAVLOCKS00370', name: 'Bougival', waterway: 'Seine', distance_m: 3249 },
      { isrs_code: null, name: 'Sans code', distance_m: 100 },
      { isrs_code: '  ', name: 'Blanc', distance_m: 100 },
      { isrs_code: 'FRSURSEIAVLOCKS00168', name: 'Suresnes', distance_m: 12_960 },
      { isrs_code: 'FRANDSEIAVLOCKS00001', name: 'Sans distance', distance_m: null },
    ]);
    expect(choices.map((c) => [c.name, c.distance_km])).toEqual([['Bougival', 3.2], ['Suresnes', 13], ['Sans distance', null]]);
  });

  it.each([
    ['swap', null, 'swapped'],
    ['replan', { recalculated: true, swapped: false }, 'replanned'],
    ['replan', { recalculated: false, swapped: true }, 'swapped'],
    ['replan', {}, 'replanned'],
  ] as const)('%s answered %o tells "%s"', (mode, answer, told) => {
    const { title, message } = lockReplacedMessage(mode, answer);
    expect(title.key).toBe(`voyages.route.replace.${told}_title`);
    expect(message.key).toBe(`voyages.route.replace.${told}_text`);
  });
});
