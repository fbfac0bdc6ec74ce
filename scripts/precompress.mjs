// Writes "<file>.br" and "<file>.gz" beside each text file of a built client, for the service to
// send by Accept-Encoding and for the desktop host's bundle to take as they are. A copy is kept
// only when it saves at least a tenth; copies left from an earlier build are removed.
// Usage: node scripts/precompress.mjs <folder>
import { readdirSync, readFileSync, statSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const kCompressible = /\.(html|js|mjs|css|json|map|svg|txt|xml|csv|webmanifest|wasm)$/i;
const kMinBytes = 1024;

function* files(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) yield* files(path);
    else if (entry.isFile()) yield path;
  }
}

function keep(path, bytes, original) {
  if (bytes.length <= original.length * 0.9) writeFileSync(path, bytes);
  else if (statSync(path, { throwIfNoEntry: false })) unlinkSync(path);
}

const root = process.argv[2];
if (!root) throw new Error('usage: precompress.mjs <folder>');
let count = 0;
for (const path of [...files(root)]) {
  if (/\.(br|gz)$/.test(path)) {
    const source = path.slice(0, -3);
    if (!statSync(source, { throwIfNoEntry: false })) unlinkSync(path);
    continue;
  }
  const size = statSync(path).size;
  if (!kCompressible.test(path) || size < kMinBytes) continue;
  const original = readFileSync(path);
  keep(`${path}.br`, brotliCompressSync(original, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_MODE]: constants.BROTLI_MODE_TEXT,
      [constants.BROTLI_PARAM_SIZE_HINT]: size,
    },
  }), original);
  keep(`${path}.gz`, gzipSync(original, { level: 9 }), original);
  count += 1;
}
console.log(`precompressed ${count} files in ${root}`);
