#!/usr/bin/env bash
# Throughput and latency of the service's GET /health and of serving a built client asset,
# each as a ratio against nginx serving the same bytes from disk, measured in the same run
# with wrk on loopback. Usage: bench/service/run.sh [seconds per run, default 5]
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${1:-5}
service=build/service/halovarde-service
[ -x "$service" ] || { echo "build the service first (make build)"; exit 1; }
command -v wrk >/dev/null && command -v nginx >/dev/null || { echo "needs wrk and nginx (scripts/install-deps.sh --test)"; exit 1; }

work=$(mktemp -d /tmp/halovarde-bench.XXXXXX)
cleanup() { kill "$svc_pid" 2>/dev/null || true; nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -s stop 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# The asset: the largest script of the built client, or 200 KB of text when there is none.
mkdir -p "$work/client/assets" "$work/nginx/logs"
asset=$(ls -S build/client/assets/*.js 2>/dev/null | head -1 || true)
if [ -n "$asset" ]; then cp "$asset" "$work/client/assets/bench.js"; else head -c 200000 /dev/urandom | base64 > "$work/client/assets/bench.js"; fi
echo '<!doctype html><title>Halovarde</title>' > "$work/client/index.html"

svc_port=$(free_port); ngx_port=$(free_port)
HALOVARDE_DATA_DIR="$work/data" HALOVARDE_LISTEN="127.0.0.1:$svc_port" HALOVARDE_CLIENT_DIR="$work/client" \
  HALOVARDE_LOG_REQUESTS=0 HALOVARDE_LOG_LEVEL=warn "$service" serve &
svc_pid=$!
for _ in $(seq 50); do curl -fs "http://127.0.0.1:$svc_port/health" -o "$work/client/health" && break; sleep 0.1; done

cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
user root;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  server {
    listen 127.0.0.1:$ngx_port;
    root $work/client;
    location = /health { default_type application/json; }
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf"
sleep 0.3

run() {  # prints "requests/s avg-latency-ms"
  wrk -t2 -c32 -d"${secs}s" --latency "$1" | awk '
    /Requests\/sec/ {rps=$2}
    /^    Latency/ {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v=v/1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v=v*1000}; lat=v}
    END {printf "%s %s\n", rps, lat}'
}
printf "%-22s %14s %14s %10s %12s %12s %10s\n" case "service req/s" "nginx req/s" ratio "service ms" "nginx ms" ratio
for case in health:/health asset:/assets/bench.js; do
  name=${case%%:*} path=${case#*:}
  read -r s_rps s_lat < <(run "http://127.0.0.1:$svc_port$path")
  read -r n_rps n_lat < <(run "http://127.0.0.1:$ngx_port$path")
  awk -v n="$name" -v a="$s_rps" -v b="$n_rps" -v c="$s_lat" -v d="$n_lat" \
    'BEGIN {printf "%-22s %14.0f %14.0f %10.2f %12.3f %12.3f %10.2f\n", n, a, b, a/b, c, d, c/d}'
done
