import { describe, expect, it } from 'vitest';
import { buildWorkTimeCsv, textCell, workTimeFileName, type WorkTimePerson } from './work-time-csv';

const titles = ['Personne', 'Fonction', 'Jours', 'Travail', 'Navigation', 'Repos'];
const person = (name: string, extra: Partial<WorkTimePerson> = {}): WorkTimePerson => ({
  user_id: 'u', name, function: 'matelot', days: 3, work_hours: 25.5, navigation_hours: 12, rest_hours: 46.5, ...extra,
});
const names: Record<string, string> = { matelot: 'Matelot', conducteur: 'Conducteur' };

describe('the working-time CSV', () => {
  it('holds a title line and one line per person after a byte-order mark', () => {
    const csv = buildWorkTimeCsv([person('Jean "Jo" Dupont'), person('Marie Curie', { function: 'conducteur', days: 1, work_hours: 1 / 3 })], titles, (c) => names[c]);
    expect(csv.startsWith('\uFEFF')).toBe(true);
    const lines = csv.slice(1).split('\r\n');
    expect(lines).toEqual([
      '"Personne";"Fonction";"Jours";"Travail";"Navigation";"Repos"',
      '"Jean ""Jo"" Dupont";"Matelot";"3";"25.5";"12";"46.5"',
      '"Marie Curie";"Conducteur";"1";"0.33";"12";"46.5"',
    ]);
    expect(csv.endsWith('\n')).toBe(false);
  });

  it.each([
    ['=HYPERLINK("x")', "'=HYPERLINK(\"x\")"],
    ['+33 6 12', "'+33 6 12"],
    ['-Dupont', "'-Dupont"],
    ['@admin', "'@admin"],
    ['Anne-Marie', 'Anne-Marie'],
    ['', ''],
  ])('neutralises the text cell %j', (text, cell) => {
    expect(textCell(text)).toBe(cell);
  });

  it('quotes a neutralised name and leaves negative numbers alone', () => {
    const csv = buildWorkTimeCsv([person('=1+1', { rest_hours: -0 })], titles, () => '@fonction');
    expect(csv.split('\r\n')[1]).toBe('"\'=1+1";"\'@fonction";"3";"25.5";"12";"0"');
  });

  it('names the file after the bounds', () => {
    expect(workTimeFileName('2026-03-01T00:00:00.000Z', '2026-03-31T23:59:59.999Z')).toBe('temps-travail-2026-03-01_2026-03-31.csv');
  });
});
