#!/usr/bin/env bash
# Runs the client's lint, then every test layer: C++ unit and service tests on SQLite (the fuzz
# targets' kept corpora replayed among the unit tests), the service tests again on a throw-away
# PostgreSQL cluster, client unit tests, browser tests in Chromium and desktop-window tests under
# Xvfb; last, every log those layers wrote is scanned for the secrets the tests used. Prints one
# closing line with the stages that passed and failed.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
jobs=$(nproc)
passed=0 failed=0 failed_names=()

# Runs one stage; answers its status.
stage() {
  local name=$1; shift
  echo; echo "==== $name"
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); failed_names+=("$name"); return 1; fi
}
# The log scan's inputs: the fixtures append every secret they create or receive to
# HALOVARDE_TEST_SECRETS_FILE; the service tests, the browser tests' service and consoles and the
# desktop tests write their logs under HALOVARDE_TEST_LOG_DIR.
test_run=$(mktemp -d /tmp/halovarde-test-run.XXXXXX)
export HALOVARDE_TEST_SECRETS_FILE="$test_run/secrets.tsv"
export HALOVARDE_TEST_LOG_DIR="$test_run/logs"
export HALOVARDE_E2E_SERVICE_LOG="${HALOVARDE_E2E_SERVICE_LOG:-$HALOVARDE_TEST_LOG_DIR/e2e-service.log}"
mkdir -p "$HALOVARDE_TEST_LOG_DIR"

has_ctest_label() { ctest --test-dir "$BUILD_DIR" -N -L "$1" 2>/dev/null | grep -q 'Total Tests: [1-9]'; }
has_npm_script() { [ -f package.json ] && node -e "process.exit(require('./package.json').scripts?.['$1'] ? 0 : 1)"; }

# Lint: the service's include boundaries (core includes no subsystem; subsystems meet only
# through public headers).
stage "C++ include boundaries" bash scripts/check-cpp-boundaries.sh

# The client's import boundaries (eslint.config.js): core imports no subsystem, subsystems meet
# only through their index.ts, nothing imports client/app, no cycles.
if has_npm_script lint; then stage "client lint (import boundaries)" npm run --silent lint; fi
if has_npm_script typecheck; then stage "client type check" npm run --silent typecheck; fi

stage "C++ unit and service tests (SQLite)" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$jobs" -LE desktop

pg_dir=$(mktemp -d /tmp/halovarde-pg.XXXXXX)
trap 'bash scripts/pg-test-cluster.sh stop "$pg_dir"; rm -rf "$pg_dir"; [ "$failed" -eq 0 ] && rm -rf "$test_run"' EXIT
if pg_url=$(bash scripts/pg-test-cluster.sh start "$pg_dir"); then
  stage "service tests (PostgreSQL)" env HALOVARDE_TEST_DATABASE_URL="$pg_url" \
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$jobs" -L db
else
  echo "could not start PostgreSQL:"; cat "$pg_dir"/*.log; failed=$((failed + 1)); failed_names+=("PostgreSQL start")
fi

if has_npm_script test; then stage "client unit tests" npm test --silent; fi
if has_npm_script e2e; then stage "browser tests (Chromium)" npm run --silent e2e; fi
if has_ctest_label desktop; then
  stage "desktop window tests (Xvfb)" xvfb-run -a dbus-run-session -- sh -c \
    'echo -n halovarde | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1;
     ctest --test-dir "'"$BUILD_DIR"'" --output-on-failure -L desktop --output-log "'"$HALOVARDE_TEST_LOG_DIR"'/desktop.log"'
fi

# The Windows host: cross-built with mingw-w64 into $BUILD_DIR/win (dependencies' sysroot built
# once), then its tests under wine in the build's private prefix: the platform-neutral host tests,
# the Windows forms, the VELI client driving this machine's Chromium, the installer.
if stage "Windows host build (mingw-w64)" env BUILD_DIR="$BUILD_DIR" bash scripts/win-build.sh; then
  stage "Windows host tests (wine)" ctest --test-dir "$BUILD_DIR/win" --output-on-failure -j "$jobs" -L windows
fi

stage "logs hold no secret" bash scripts/scan-logs-for-secrets.sh "$HALOVARDE_TEST_SECRETS_FILE" "$HALOVARDE_TEST_LOG_DIR"

echo
[ "$failed" -gt 0 ] && echo "failed stages: ${failed_names[*]} (logs kept in $test_run)"
echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
