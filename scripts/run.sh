#!/usr/bin/env bash
# `make run`: the service on SQLite with the demo organisation, then the desktop window (or,
# without a display, the address to open in a browser). Ctrl-C or closing the window stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
export HALOVARDE_DATA_DIR=${HALOVARDE_DATA_DIR:-$PWD/.halovarde-data}
export HALOVARDE_LISTEN=${HALOVARDE_LISTEN:-127.0.0.1:8080}
export HALOVARDE_CLIENT_DIR=${HALOVARDE_CLIENT_DIR:-$PWD/$BUILD_DIR/client}
# The demo boat's relay plays a generated hour of its NMEA and AIS feed into the ingest (the
# recording and the key's hash are written by seed-demo; a new key each run).
export HALOVARDE_DEMO_INGEST_KEY=${HALOVARDE_DEMO_INGEST_KEY:-$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')}
service=$BUILD_DIR/service/halovarde-service
relay=$BUILD_DIR/tools/nmea-relay/nmea-relay
recording=$HALOVARDE_DATA_DIR/demo/relay-recording.nmea
host=$BUILD_DIR/host/halovarde
address="http://$HALOVARDE_LISTEN"

"$service" seed-demo
"$service" serve &
service_pid=$!
relay_pid=""
trap 'kill -TERM $relay_pid "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null || true' EXIT INT TERM

for _ in $(seq 100); do
  curl -fs "$address/health" >/dev/null 2>&1 && break
  kill -0 "$service_pid" 2>/dev/null || { echo "the service did not start"; exit 1; }
  sleep 0.1
done

if [ -x "$relay" ] && [ -f "$recording" ]; then
  rm -rf "$HALOVARDE_DATA_DIR/demo/relay-spool"
  HALOVARDE_INGEST_KEY=$HALOVARDE_DEMO_INGEST_KEY "$relay" --service "$address" --replay "$recording" \
    --spool "$HALOVARDE_DATA_DIR/demo/relay-spool" &
  relay_pid=$!
  echo "Demo relay playing the boat's feed (Le Vaillant moves, neighbours pass)"
fi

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
