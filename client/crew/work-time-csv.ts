// The working-time report as CSV for a spreadsheet: a byte-order mark, lines joined by CR LF,
// fields separated by ";" and each in double quotes (inner quotes doubled), no final line break.
// A text cell starting with "=", "+", "-" or "@" gets a leading apostrophe so that no spreadsheet
// reads a person's name as a formula; the numbers are written plain.

export interface WorkTimePerson {
  user_id: string | null;
  name: string;
  function: string;
  days: number;
  work_hours: number;
  navigation_hours: number;
  rest_hours: number;
}

const kFormulaStart = /^[=+\-@]/;

function quoted(cell: string): string {
  return `"${cell.replace(/"/g, '""')}"`;
}

/** A text cell made safe from formula reading. */
export function textCell(text: string): string {
  return kFormulaStart.test(text) ? `'${text}` : text;
}

function plain(hours: number): string {
  return String(Math.round(hours * 100) / 100);
}

/** `titles`: the six column titles; `functionName`: the label of a crew function code. */
export function buildWorkTimeCsv(people: readonly WorkTimePerson[], titles: readonly string[], functionName: (code: string) => string): string {
  const lines = [titles.map((title) => quoted(textCell(title)))];
  for (const p of people) {
    lines.push([
      quoted(textCell(p.name)),
      quoted(textCell(functionName(p.function))),
      quoted(String(p.days)),
      quoted(plain(p.work_hours)),
      quoted(plain(p.navigation_hours)),
      quoted(plain(p.rest_hours)),
    ]);
  }
  return `\uFEFF${lines.map((cells) => cells.join(';')).join('\r\n')}`;
}

/** "temps-travail-2026-03-01_2026-03-31.csv" from the report's bounds. */
export function workTimeFileName(from: string, to: string): string {
  return `temps-travail-${from.slice(0, 10)}_${to.slice(0, 10)}.csv`;
}
