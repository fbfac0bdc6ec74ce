// Import boundaries of the client, checked by `npm run lint` (and the lint stage of scripts/test.sh):
//   - core imports no other part of the client;
//   - a subsystem imports core, itself, and another subsystem only through that one's index.ts;
//   - nothing imports client/app/ (the composition root), except client/main.tsx;
//   - no import cycles.
// The subsystems are the folders of client/ other than core, app and test-support, found when the
// configuration loads, so a new folder is covered without editing this file.
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';
import { importX } from 'eslint-plugin-import-x';
import tseslint from 'typescript-eslint';

const here = path.dirname(fileURLToPath(import.meta.url));
const kNotSubsystems = new Set(['core', 'app', 'test-support']);

export function subsystems(clientDir = path.join(here, 'client')) {
  return readdirSync(clientDir, { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && !kNotSubsystems.has(entry.name))
    .map((entry) => entry.name)
    .sort();
}

function zones(names) {
  const coreZone = {
    target: './client/core',
    from: './client',
    except: ['./core', './test-support'],
    message: 'core imports no subsystem and not the application (client/app).',
  };
  const supportZone = { target: './client/test-support', from: './client', except: ['./test-support', './core'], message: 'test support uses core only.' };
  const subsystemZones = names.map((name) => ({
    target: `./client/${name}`,
    from: './client',
    except: [
      `./${name}`,
      './core',
      './test-support',
      ...names.filter((other) => other !== name).map((other) => `./${other}/index.ts`),
    ],
    message: 'a subsystem imports another only through its index.ts, and never the application (client/app).',
  }));
  return [coreZone, supportZone, ...subsystemZones];
}

export function importBoundaries(names = subsystems()) {
  return [
    {
      files: ['client/**/*.{ts,tsx}'],
      languageOptions: { parser: tseslint.parser, ecmaVersion: 'latest', sourceType: 'module' },
      plugins: { 'import-x': importX },
      settings: {
        'import-x/extensions': ['.ts', '.tsx', '.js'],
        'import-x/resolver-next': [createTypeScriptImportResolver({ project: path.join(here, 'tsconfig.json') })],
      },
      rules: {
        'import-x/no-restricted-paths': ['error', { basePath: here, zones: zones(names) }],
        'import-x/no-cycle': ['error', { ignoreExternal: true }],
      },
    },
  ];
}

export default [{ ignores: ['build/**', 'node_modules/**', '.tools/**'] }, ...importBoundaries()];
