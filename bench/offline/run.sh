#!/usr/bin/env bash
# The offline queue through a lossy proxy and service crashes, at a larger scale than the browser
# test: real Chromium on the built client, the built service (SIGKILLed twice per run), a proxy
# on loopback dropping requests and answers. Prints one line per run: writes queued, requests
# forwarded, requests and answers dropped, 502s while the service was down, kills, duplicates,
# lost writes, seconds to drain, and whether auth answers were lossy too.
# Settings (environment): CHAOS_RUNS (3), CHAOS_SEED (1), CHAOS_STARTED (3 voyages started and
# ended), CHAOS_STOPPED (4 voyages given stops), CHAOS_STOPS (8 stops each), CHAOS_DROP_REQUESTS
# and CHAOS_DROP_RESPONSES (0.3), CHAOS_DRAIN_LIMIT_MS (900000).
# Usage: bench/offline/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -x build/service/halovarde-service ] || { echo "build the service first (make build)"; exit 1; }
[ -f build/client/index.html ] || { echo "build the client first (make client)"; exit 1; }
exec npx vitest run --config bench/offline/vitest.config.ts --silent=false
