#!/usr/bin/env python3
"""Start-to-first-paint and memory of the host showing the bundle's index.html, against WebKitGTK's
MiniBrowser showing the same built page (served from the client folder on loopback), in one run.

Both are started through WebKitWebDriver; the clock runs from the session request until the page
is complete and has painted one frame (requestAnimationFrame). Memory is the proportional set size
(PSS) of the browser's process tree (UI, web and network processes). Run under a display:
    xvfb-run -a python3 bench/host/startup.py [build/host/halovarde] [build/client] [runs]
"""
import functools
import http.server
import json
import os
import socket
import statistics
import subprocess
import sys
import threading
import time
import urllib.request

HOST = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/host/halovarde")
CLIENT = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build/client")
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 5
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
PAINTED = """const done = arguments[0];
const ready = () => requestAnimationFrame(() => requestAnimationFrame(() => done(location.href)));
if (document.readyState === 'complete') ready(); else addEventListener('load', ready);"""


def call(base, method, path, body=None):
    req = urllib.request.Request(base + path, method=method, data=None if body is None else json.dumps(body).encode(),
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=60) as r:
        return json.loads(r.read() or b"null").get("value")


def children(pid):
    out = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        out.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return out


def tree_pss_kib(root):
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        todo += children(pid)
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                total += next(int(l.split()[1]) for l in f if l.startswith("Pss:"))
        except (OSError, StopIteration):
            pass
    return total


def measure(base, driver_pid, binary, url):
    t0 = time.perf_counter()
    session = call(base, "POST", "/session", {"capabilities": {"alwaysMatch": {
        "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}})["sessionId"]
    if url:
        call(base, "POST", f"/session/{session}/url", {"url": url})
    shown = call(base, "POST", f"/session/{session}/execute/async", {"script": PAINTED, "args": []})
    elapsed = time.perf_counter() - t0
    time.sleep(1.0)  # let the processes settle before reading their memory
    pss = sum(tree_pss_kib(p) for p in children(driver_pid))
    call(base, "DELETE", f"/session/{session}")
    return elapsed, pss, shown


def main():
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass
    handler = functools.partial(Quiet, directory=CLIENT)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    page = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    base = f"http://127.0.0.1:{port}"
    try:
        for _ in range(100):
            try:
                call(base, "GET", "/status")
                break
            except OSError:
                time.sleep(0.1)
        results = {"host": [], "minibrowser": []}
        for _ in range(RUNS):
            results["host"].append(measure(base, driver.pid, HOST, None))
            results["minibrowser"].append(measure(base, driver.pid, MINIBROWSER, page))
    finally:
        driver.terminate()
        driver.wait(10)
        server.shutdown()
    med = {k: (statistics.median(r[0] for r in v), statistics.median(r[1] for r in v)) for k, v in results.items()}
    for k, (t, m) in med.items():
        print(f"{k:12s} first paint {t * 1000:7.0f} ms   PSS {m / 1024:7.1f} MiB   ({results[k][0][2]})")
    print(f"ratio host/minibrowser: first paint {med['host'][0] / med['minibrowser'][0]:.2f}, "
          f"memory {med['host'][1] / med['minibrowser'][1]:.2f}")


if __name__ == "__main__":
    main()
