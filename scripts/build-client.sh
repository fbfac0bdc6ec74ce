#!/usr/bin/env bash
# Builds the client into the folder given (default build/client). Installs npm packages when the
# lock file changed since the last install.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/client}
mkdir -p "$out"
if [ ! -f package.json ]; then
  # No client project yet: the page shell alone is the client.
  cp assets/index.html "$out/index.html" 2>/dev/null || true
  exit 0
fi
stamp=node_modules/.halovarde-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
HALOVARDE_CLIENT_OUT="$out" npm run --silent build
# Brotli and gzip copies beside the text files: the service sends them by Accept-Encoding.
node scripts/precompress.mjs "$out"
