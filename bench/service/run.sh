#!/usr/bin/env bash
# The service against peers doing the same work on this machine, on loopback, each case run
# several times: the median with its spread (lowest–highest) is printed, and for compared cases
# the ratio of the medians.
#   health                GET /health                    against nginx answering a file (wrk -t4 -c64)
#   script, identity      the largest built script       against nginx sending the same file
#   script, compressed    the same with Accept-Encoding  against nginx compressing with its own gzip
#   voyages/boats lists   GET at 1k and 10k rows, 1 client, the median latency of each run (wrk's
#                         50 %: on a shared machine the mean mostly measures other work's scheduling
#                         delays), against the same statements (page, count, side reads) run 200
#                         times in the sqlite3 shell on the same file (mean per run of them all)
#   reads at 64 clients   the voyages list at 10k rows, wrk -t4 -c64, on SQLite against PostgreSQL
#                         holding the same rows
#   64 writers            POST /api/partners with idempotency keys, 64 connections (p99 and req/s)
#                         on SQLite and PostgreSQL, against the same writes from 1 connection
# The machine's load average is printed before and after: figures taken beside other work say so.
# Usage: bench/service/run.sh [runs, default 5] [seconds per run, default 3]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
secs=${2:-3}
service=${BENCH_SERVICE:-$PWD/build/service/halovarde-service}  # BENCH_SERVICE: another build, for a before/after
[ -x "$service" ] || { echo "build the service first (make build)"; exit 1; }
for tool in wrk nginx sqlite3 curl python3; do
  command -v $tool >/dev/null || { echo "needs $tool (scripts/install-deps.sh --test)"; exit 1; }
done

work=$(mktemp -d /tmp/halovarde-bench.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -s stop 2>/dev/null || true
  if [ -n "${pg_dir:-}" ]; then bash scripts/pg-test-cluster.sh stop "$pg_dir"; rm -rf "$pg_dir"; fi
  rm -rf "$work"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# ---- statistics: "median low high" of numbers on standard input
stats() { sort -g | awk '{v[NR]=$1} END {m = NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%g %g %g\n", m, v[1], v[NR]}'; }
show() {  # name unit service-stats [peer-stats]
  local name=$1 unit=$2; read -r sm sl sh <<<"$3"
  if [ -n "${4:-}" ]; then
    read -r pm pl ph <<<"$4"
    awk -v n="$name" -v u="$unit" -v sm="$sm" -v sl="$sl" -v sh="$sh" -v pm="$pm" -v pl="$pl" -v ph="$ph" \
      'BEGIN {printf "%-34s %10.6g %-6s (%.6g–%.6g)   peer %10.6g (%.6g–%.6g)   ratio %.2f\n", n, sm, u, sl, sh, pm, pl, ph, sm/pm}'
  else
    awk -v n="$name" -v u="$unit" -v sm="$sm" -v sl="$sl" -v sh="$sh" \
      'BEGIN {printf "%-34s %10.6g %-6s (%.6g–%.6g)\n", n, sm, u, sl, sh}'
  fi
}
# wrk: prints "requests/s p99-ms mean-ms p50-ms"
wrk_run() {  # threads connections url [extra wrk args...]
  local t=$1 c=$2 url=$3; shift 3
  wrk -t"$t" -c"$c" -d"${secs}s" --latency "$@" "$url" | awk '
    function ms(v) { if (v ~ /us$/) {sub(/us/,"",v); return v/1000} if (v ~ /ms$/) {sub(/ms/,"",v); return v+0} if (v ~ /s$/) {sub(/s/,"",v); return v*1000} return v }
    /Requests\/sec/ {rps=$2} /^    Latency/ {mean=ms($2)} /^ +50%/ {p50=ms($2)} /^ +99%/ {p99=ms($2)}
    END {printf "%s %s %s %s\n", rps, p99, mean, p50}'
}
repeat() { for _ in $(seq "$runs"); do "$@"; done; }
col() { awk -v c="$1" '{print $c}'; }

start_service() {  # data-dir database-url client-dir -> sets svc_port
  svc_port=$(free_port)
  HALOVARDE_DATA_DIR="$1" HALOVARDE_DATABASE_URL="$2" HALOVARDE_LISTEN="127.0.0.1:$svc_port" HALOVARDE_CLIENT_DIR="$3" \
    HALOVARDE_LOG_REQUESTS=0 HALOVARDE_LOG_LEVEL=warn HALOVARDE_JOB_WORKERS=0 "$service" serve &
  pids+=($!)
  for _ in $(seq 100); do curl -fs "http://127.0.0.1:$svc_port/health" -o /dev/null && return; sleep 0.1; done
  echo "the service did not start"; exit 1
}
sign_in() {  # data-dir database-url email -> prints an access token
  echo "bench-password-1234" | HALOVARDE_DATA_DIR="$1" HALOVARDE_DATABASE_URL="$2" HALOVARDE_LOG_LEVEL=warn \
    "$service" create-org --name "Banc d'essai" --type shipowner --owner-email "$3" --password-stdin >/dev/null
  curl -fs "http://127.0.0.1:$svc_port/api/auth/login" -H 'Content-Type: application/json' \
    -d "{\"email\":\"$3\",\"password\":\"bench-password-1234\"}" | python3 -c 'import json,sys; print(json.load(sys.stdin)["accessToken"])'
}

# ---- the client's files: the largest built script, with its build copies
mkdir -p "$work/client/assets" "$work/nginx/logs" "$work/data"
asset=$(ls -S build/client/assets/*.js 2>/dev/null | head -1 || true)
if [ -n "$asset" ]; then
  cp -p "$asset" "$work/client/assets/bench.js"
  for s in br gz; do [ -f "$asset.$s" ] && cp -p "$asset.$s" "$work/client/assets/bench.js.$s"; done
else
  head -c 400000 /dev/urandom | base64 > "$work/client/assets/bench.js"
  node scripts/precompress.mjs "$work/client" >/dev/null
fi
echo '<!doctype html><title>Halovarde</title>' > "$work/client/index.html"
echo '{"status":"ok","version":"0","database":"sqlite"}' > "$work/client/health"

ngx_port=$(free_port)
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 4;
user root;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  gzip on;
  gzip_types text/javascript application/javascript;
  include /etc/nginx/mime.types;
  server {
    listen 127.0.0.1:$ngx_port;
    root $work/client;
    location = /health { default_type application/json; }
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf"

db="$work/data/halovarde.db"
start_service "$work/data" "" "$work/client"
script_kb=$(( $(stat -c %s "$work/client/assets/bench.js") / 1024 ))
br_kb=$(( $(stat -c %s "$work/client/assets/bench.js.br" 2>/dev/null || echo 0) / 1024 ))
echo "runs: $runs × ${secs}s; script ${script_kb} KB (${br_kb} KB brotli); $(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo

# ---- small answers and the script (requests/s)
compare_wrk() {  # name path [wrk args]
  local name=$1 path=$2; shift 2
  local s p
  s=$(repeat wrk_run 4 64 "http://127.0.0.1:$svc_port$path" "$@" | col 1 | stats)
  p=$(repeat wrk_run 4 64 "http://127.0.0.1:$ngx_port$path" "$@" | col 1 | stats)
  show "$name" req/s "$s" "$p"
}
compare_wrk "health" /health
compare_wrk "script, identity" /assets/bench.js
compare_wrk "script, compressed (br vs gzip)" /assets/bench.js -H "Accept-Encoding: br, gzip"

# ---- lists against their SQL
token=$(sign_in "$work/data" "" "bench@halovarde.test")
org=$(sqlite3 "$db" "SELECT organization_id FROM users WHERE email = 'bench@halovarde.test'")
seed_sql() {  # rows org numbers(i) zero-padded(i) iso-minute(i) -> SQL putting boats and one voyage each in org
  echo "DELETE FROM voyages WHERE organization_id = '$2'; DELETE FROM boats WHERE organization_id = '$2';
    INSERT INTO boats (id, organization_id, name, eni, created_at, updated_at)
      SELECT 'b' || i, '$2', 'Bateau ' || i, $4, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z' FROM $3;
    INSERT INTO voyages (id, organization_id, reference, status, boat_id, month_key, departure_port, arrival_port,
                         created_at, updated_at)
      SELECT 'v' || i, '$2', 'V' || i, CASE i % 4 WHEN 0 THEN 'planned' WHEN 1 THEN 'in_progress'
             WHEN 2 THEN 'completed' ELSE 'cancelled' END, 'b' || i, '2026-0' || (i % 9 + 1), 'Rouen', 'Paris',
             $5, '2026-01-01T00:00:00.000Z' FROM $3;
    ANALYZE;"
}
seed() {  # rows: on the SQLite file
  sqlite3 "$db" "$(seed_sql "$1" "$org" "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1) SELECT i FROM n)" \
    "printf('%08d', i)" "strftime('%Y-%m-%dT%H:%M:%fZ', '2026-01-01', '+' || i || ' minutes')")"
}
seed_pg() {  # rows url org: the same rows on PostgreSQL
  psql -q "$2" -v ON_ERROR_STOP=1 -c "$(seed_sql "$1" "$3" "generate_series(1, $1) AS n(i)" "lpad(i::text, 8, '0')" \
    "to_char(TIMESTAMP '2026-01-01' + i * INTERVAL '1 minute', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")" >/dev/null
}
# The statements each list runs, as the service writes them (voyages: page, count, months;
# boats: page, count), with the default page size of 100.
voyages_sql="SELECT v.*, b.name AS boat_name, b.eni AS boat_eni, b.boat_type AS boat_type FROM voyages v LEFT JOIN boats b ON b.id = v.boat_id WHERE v.organization_id = '$org' AND v.status <> 'cancelled' ORDER BY v.created_at DESC, v.id DESC LIMIT 100 OFFSET 0;
SELECT COUNT(*) AS n FROM voyages v WHERE v.organization_id = '$org' AND v.status <> 'cancelled';
SELECT DISTINCT month_key FROM voyages WHERE organization_id = '$org' AND month_key <> '' ORDER BY month_key DESC;"
boat_cols=$(sqlite3 "$db" "SELECT group_concat(name, ', ') FROM pragma_table_info('boats') WHERE name NOT IN ('organization_id', 'deleted_at')")
boats_sql="SELECT $boat_cols FROM boats WHERE organization_id = '$org' AND deleted_at IS NULL AND boat_type <> 'barge' ORDER BY name ASC, id LIMIT 100 OFFSET 0;
SELECT COUNT(*) AS n FROM boats WHERE organization_id = '$org' AND deleted_at IS NULL AND boat_type <> 'barge';"
sql_ms() {  # statements -> mean milliseconds per run of all of them, 200 runs in one shell
  local file="$work/sql.txt" n=200
  { echo ".output /dev/null"; for _ in $(seq $n); do echo "$1"; done; } > "$file"
  python3 - "$db" "$file" "$n" <<'PY'
import subprocess, sys, time
db, path, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
start = time.perf_counter()
subprocess.run(["sqlite3", db], stdin=open(path), check=True)
print((time.perf_counter() - start) * 1000 / n)
PY
}
for rows in 1000 10000; do
  seed $rows
  for list in voyages boats; do
    sql=$voyages_sql; [ $list = boats ] && sql=$boats_sql
    s=$(repeat wrk_run 1 1 "http://127.0.0.1:$svc_port/api/$list" -H "Authorization: Bearer $token" | col 4 | stats)
    p=$(repeat sql_ms "$sql" | stats)
    show "$list list, $rows rows, 1 client" ms "$s" "$p"
  done
done
sqlite_reads=$(repeat wrk_run 4 64 "http://127.0.0.1:$svc_port/api/voyages" -H "Authorization: Bearer $token" | col 1 | stats)
show "voyages list, 10000 rows, 64 clients" req/s "$sqlite_reads"

# ---- 64 writers with idempotency keys
cat > "$work/write.lua" <<'LUA'
local counter = 0
local thread_id = 0
local threads = {}
function setup(thread) thread:set("id", #threads); table.insert(threads, thread) end
function init(args) thread_id = id end
request = function()
  counter = counter + 1
  local key = string.format("bench-%d-%d-%d", thread_id, counter, math.random(1, 1e9))
  local body = string.format('{"partner_type":"shipper","name":"Chargeur %d-%d"}', thread_id, counter)
  return wrk.format("POST", "/api/partners", {["Content-Type"] = "application/json", ["Idempotency-Key"] = key,
                                              ["Authorization"] = "Bearer " .. os.getenv("BENCH_TOKEN")}, body)
end
LUA
writers() {  # engine-name token
  local many one
  many=$(BENCH_TOKEN=$2 repeat wrk_run 4 64 "http://127.0.0.1:$svc_port/" -s "$work/write.lua")
  one=$(BENCH_TOKEN=$2 repeat wrk_run 1 1 "http://127.0.0.1:$svc_port/" -s "$work/write.lua")
  show "64 writers, $1, req/s" req/s "$(echo "$many" | col 1 | stats)" "$(echo "$one" | col 1 | stats)"
  show "64 writers, $1, p99" ms "$(echo "$many" | col 2 | stats)"
}
writers SQLite "$token"

if [ -x "$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)/initdb" ]; then
  kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true
  pg_dir=$(mktemp -d)  # beside, not inside, the work folder: the cluster runs as postgres
  pg_url=$(bash scripts/pg-test-cluster.sh start "$pg_dir")
  mkdir -p "$work/pgdata"
  HALOVARDE_DATA_DIR="$work/pgdata" HALOVARDE_DATABASE_URL="$pg_url" HALOVARDE_LOG_LEVEL=warn "$service" migrate >/dev/null
  start_service "$work/pgdata" "$pg_url" "$work/client"
  pg_token=$(HALOVARDE_DATABASE_URL="$pg_url" sign_in "$work/pgdata" "$pg_url" "bench@halovarde.test")
  pg_org=$(psql -qtA "$pg_url" -c "SELECT organization_id FROM users WHERE email = 'bench@halovarde.test'")
  seed_pg 10000 "$pg_url" "$pg_org"
  pg_reads=$(repeat wrk_run 4 64 "http://127.0.0.1:$svc_port/api/voyages" -H "Authorization: Bearer $pg_token" | col 1 | stats)
  show "reads at 64 clients, SQLite vs PG" req/s "$sqlite_reads" "$pg_reads"
  writers PostgreSQL "$pg_token"
fi
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
