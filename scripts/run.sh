#!/usr/bin/env bash
# Starts the service on SQLite with the demo data (when it is built) and opens the desktop
# window on it; without a display, prints the address for a browser and keeps the service up.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
service=$BUILD_DIR/service/halovarde-service
host=$BUILD_DIR/host/halovarde
listen=${HALOVARDE_LISTEN:-127.0.0.1:8080}

service_pid=""
if [ -x "$service" ]; then
  export HALOVARDE_LISTEN=$listen HALOVARDE_DATA_DIR=${HALOVARDE_DATA_DIR:-.halovarde-data}
  export HALOVARDE_CLIENT_DIR=${HALOVARDE_CLIENT_DIR:-$BUILD_DIR/client}
  mkdir -p "$HALOVARDE_DATA_DIR"
  if [ ! -f "$HALOVARDE_DATA_DIR/.demo-seeded" ]; then
    "$service" seed-demo && touch "$HALOVARDE_DATA_DIR/.demo-seeded"
  fi
  "$service" serve &
  service_pid=$!
  trap 'kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null' EXIT
  for _ in $(seq 100); do
    curl -fs "http://$listen/health" >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$host" ]; then
  "$host"
elif [ -n "$service_pid" ]; then
  echo "no display: open http://$listen/ in a browser (Ctrl-C stops the service)"
  wait "$service_pid"
else
  echo "nothing to run: build first (make build)" >&2
  exit 1
fi
