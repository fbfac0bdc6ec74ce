// @vitest-environment node
// The lint of import boundaries (eslint.config.js) run on throw-away files: a probe subsystem
// folder and a probe file in core, each importing across a boundary or not, removed afterwards.
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { ESLint } from 'eslint';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const kRoot = path.join(__dirname, '..');
const kProbe = `lint-probe-${process.pid}`;
const kProbeDir = path.join(__dirname, kProbe);
const kCoreProbe = path.join(__dirname, 'core', `${kProbe}.ts`);

// file (relative to client/) → its text
const kFiles: Record<string, string> = {
  [`${kProbe}/imports-fleet-inside.ts`]: "export { kFleetPaths } from '../fleet/paths';\n",
  [`${kProbe}/imports-app.ts`]: "export { composeApp } from '../app/compose';\n",
  [`${kProbe}/imports-core.ts`]: "export { routePath } from '../core/shell/route-path';\n",
  [`${kProbe}/imports-index.ts`]: "export { kPendingPaths } from '../pending';\n",
  [`${kProbe}/imports-itself.ts`]: "export { a } from './cycle-a';\n",
  [`${kProbe}/cycle-a.ts`]: "import { b } from './cycle-b';\nexport const a = () => b;\n",
  [`${kProbe}/cycle-b.ts`]: "import { a } from './cycle-a';\nexport const b = () => a;\n",
  [`core/${kProbe}.ts`]: "export { kVoyagesPaths } from '../voyages/paths';\n",
};

let results = new Map<string, string[]>();

beforeAll(async () => {
  mkdirSync(kProbeDir);
  for (const [file, text] of Object.entries(kFiles)) writeFileSync(path.join(__dirname, file), text);
  // The configuration finds the subsystems when it loads, so the probe folder is one of them.
  const eslint = new ESLint({ cwd: kRoot });
  const linted = await eslint.lintFiles([kProbeDir, kCoreProbe]);
  results = new Map(linted.map((r) => [path.relative(__dirname, r.filePath), r.messages.map((m) => m.ruleId ?? m.message)]));
}, 60_000);

afterAll(() => {
  rmSync(kProbeDir, { recursive: true, force: true });
  rmSync(kCoreProbe, { force: true });
});

describe('import boundaries', () => {
  it.each([
    ['a subsystem importing inside another', `${kProbe}/imports-fleet-inside.ts`, ['import-x/no-restricted-paths']],
    ['a subsystem importing the application', `${kProbe}/imports-app.ts`, ['import-x/no-restricted-paths']],
    ['core importing a subsystem', `core/${kProbe}.ts`, ['import-x/no-restricted-paths']],
    ['a subsystem importing core', `${kProbe}/imports-core.ts`, []],
    ["a subsystem importing another's index.ts", `${kProbe}/imports-index.ts`, []],
    ['a subsystem importing itself', `${kProbe}/imports-itself.ts`, []],
    ['two modules importing each other', `${kProbe}/cycle-a.ts`, ['import-x/no-cycle']],
  ])('%s: %s → %j', (_name, file, rules) => {
    expect(results.get(file)).toEqual(rules);
  });
});
