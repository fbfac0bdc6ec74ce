#!/usr/bin/python3
"""The chart host against nginx serving the same archive, in one run.

usage: bench/charts/run.py [RUNS (5)] [SECONDS PER RUN (3)] [CONNECTIONS (64)]
An NL-sized archive (76 MiB: the generated NL archive, then random bytes) is served by the
service's chart host at /ienc/NL.pmtiles and by nginx from the same folder. wrk (-t4) asks
both for random single byte ranges the size of tiles (200 B to 64 KiB, the same seeded
sequence on both sides). Prints, for each side, requests/s, MiB/s and the 99th percentile
latency (median of the runs, with their spread) and the ratios service / nginx. Needs wrk
and nginx (scripts/install-deps.sh --test) and a built service and generator (make build).
"""
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "../.."))
SERVICE = os.environ.get("BENCH_SERVICE", os.path.join(ROOT, "build/service/halovarde-service"))
ARCHIVE_BYTES = 76 * 1024 * 1024

# Each wrk thread draws its own seeded sequence of ranges; the same script drives both servers.
WRK_SCRIPT = """
local size = %d
local n = 0
function setup(thread) thread:set("id", n); n = n + 1 end
function init(args) math.randomseed(1234 + id) end
function request()
  local length = math.random(200, 65536)
  local first = math.random(0, size - length)
  return wrk.format("GET", "/ienc/NL.pmtiles", {["Range"] = "bytes=" .. first .. "-" .. (first + length - 1)})
end
function done(summary, latency, requests)
  io.write(string.format("BENCH %%f %%f %%f\\n", summary.requests / (summary.duration / 1e6),
                         summary.bytes / (summary.duration / 1e6) / 1048576, latency:percentile(99) / 1000))
end
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(url):
    for _ in range(100):
        try:
            urllib.request.urlopen(urllib.request.Request(url, headers={"Range": "bytes=0-126"}), timeout=1)
            return
        except Exception:
            time.sleep(0.1)
    sys.exit("not answering: " + url)


def make_archive(folder):
    """The generated NL archive padded with random bytes to the size of the real one."""
    generated = os.path.join(ROOT, "assets/ienc/NL.pmtiles")
    if not os.path.exists(generated):
        sys.exit("generate the archives first (make build)")
    with open(generated, "rb") as f:
        head = f.read()
    with open(os.path.join(folder, "NL.pmtiles"), "wb") as out:
        out.write(head)
        rng = __import__("random").Random(7)
        left = ARCHIVE_BYTES - len(head)
        while left > 0:
            chunk = min(left, 1 << 20)
            out.write(rng.randbytes(chunk))
            left -= chunk


def run_wrk(port, script, seconds, connections):
    out = subprocess.run(["wrk", "-t4", "-c%d" % connections, "-d%ds" % seconds, "-s", script,
                          "http://127.0.0.1:%d/ienc/NL.pmtiles" % port],
                         check=True, capture_output=True, text=True).stdout
    m = re.search(r"BENCH ([\d.]+) ([\d.]+) ([\d.]+)", out)
    if not m or "Non-2xx" in out:
        sys.exit("wrk failed:\n" + out)
    return tuple(float(x) for x in m.groups())


def summary(values):
    return statistics.median(values), min(values), max(values)


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    connections = int(sys.argv[3]) if len(sys.argv) > 3 else 64
    for tool in ("wrk", "nginx"):
        if not shutil.which(tool):
            sys.exit("needs %s (scripts/install-deps.sh --test)" % tool)
    if not os.access(SERVICE, os.X_OK):
        sys.exit("build the service first (make build)")
    work = tempfile.mkdtemp(prefix="halovarde-charts-bench.")
    procs = []
    nginx_conf = os.path.join(work, "nginx/nginx.conf")
    try:
        charts = os.path.join(work, "ienc")
        os.makedirs(charts)
        os.makedirs(os.path.join(work, "nginx/logs"))
        os.makedirs(os.path.join(work, "data"))
        make_archive(charts)
        script = os.path.join(work, "ranges.lua")
        with open(script, "w") as f:
            f.write(WRK_SCRIPT % ARCHIVE_BYTES)

        ngx_port, svc_port = free_port(), free_port()
        with open(nginx_conf, "w") as f:
            f.write("""worker_processes 4;
user root;
pid %(w)s/nginx/nginx.pid;
error_log %(w)s/nginx/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  server { listen 127.0.0.1:%(p)d; root %(w)s; location /ienc/ { add_header Access-Control-Allow-Origin *; } }
}
""" % {"w": work, "p": ngx_port})
        subprocess.run(["nginx", "-p", os.path.join(work, "nginx"), "-c", nginx_conf], check=True)
        env = dict(os.environ, HALOVARDE_DATA_DIR=os.path.join(work, "data"), HALOVARDE_LISTEN="127.0.0.1:%d" % svc_port,
                   HALOVARDE_IENC_DIR=charts, HALOVARDE_LOG_REQUESTS="0", HALOVARDE_LOG_LEVEL="warn",
                   HALOVARDE_JOB_WORKERS="0")
        procs.append(subprocess.Popen([SERVICE, "serve"], env=env))
        wait_for("http://127.0.0.1:%d/ienc/NL.pmtiles" % svc_port)
        wait_for("http://127.0.0.1:%d/ienc/NL.pmtiles" % ngx_port)

        with open("/proc/loadavg") as f:
            load = " ".join(f.read().split()[:3])
        print("runs: %d × %ds, %d connections; archive %d MiB; %d cores; load average %s" % (
            runs, seconds, connections, ARCHIVE_BYTES >> 20, os.cpu_count(), load))
        results = {"service": [], "nginx": []}
        for _ in range(runs):  # alternated, so both sides meet the same machine load
            results["service"].append(run_wrk(svc_port, script, seconds, connections))
            results["nginx"].append(run_wrk(ngx_port, script, seconds, connections))
        names = ("requests/s", "MiB/s", "p99 ms")
        for i, name in enumerate(names):
            s = summary([r[i] for r in results["service"]])
            n = summary([r[i] for r in results["nginx"]])
            print("%-11s service %10.1f (%.1f–%.1f)   nginx %10.1f (%.1f–%.1f)   ratio %.2f" % (
                name, s[0], s[1], s[2], n[0], n[1], n[2], s[0] / n[0]))
        with open("/proc/loadavg") as f:
            print("load average after: " + " ".join(f.read().split()[:3]))
    finally:
        for p in procs:
            p.terminate()
            p.wait()
        subprocess.run(["nginx", "-p", os.path.join(work, "nginx"), "-c", nginx_conf, "-s", "stop"],
                       capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
