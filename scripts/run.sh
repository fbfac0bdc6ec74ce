#!/usr/bin/env bash
# `make run`: the service on SQLite with the demo organisation, then the desktop window (or,
# without a display, the address to open in a browser). Ctrl-C or closing the window stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
export HALOVARDE_DATA_DIR=${HALOVARDE_DATA_DIR:-$PWD/.halovarde-data}
export HALOVARDE_LISTEN=${HALOVARDE_LISTEN:-127.0.0.1:8080}
export HALOVARDE_CLIENT_DIR=${HALOVARDE_CLIENT_DIR:-$PWD/$BUILD_DIR/client}
service=$BUILD_DIR/service/halovarde-service
host=$BUILD_DIR/host/halovarde
address="http://$HALOVARDE_LISTEN"

"$service" seed-demo
"$service" serve &
service_pid=$!
trap 'kill -TERM "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null || true' EXIT INT TERM

for _ in $(seq 100); do
  curl -fs "$address/health" >/dev/null 2>&1 && break
  kill -0 "$service_pid" 2>/dev/null || { echo "the service did not start"; exit 1; }
  sleep 0.1
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$host" ]; then
  echo "Opening the Halovarde window (service at $address)"
  "$host" --service-origin "$address" || true
else
  echo
  echo "Halovarde is running: open $address/ in a browser (Ctrl-C stops it)."
  [ -x "$host" ] || echo "(the desktop host was not built)"
  [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || echo "(no display: the desktop window cannot open here)"
  wait "$service_pid"
fi
