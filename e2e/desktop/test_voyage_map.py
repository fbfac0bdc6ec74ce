#!/usr/bin/env python3
"""Window test of the voyage map on a fresh desktop install: the real host window (its bundle
carrying the inland chart archives), the real service on a free loopback port with the demo
organisations but no chart host (its chart folder is empty), and an empty web-view storage. The
chart of a French demo voyage is drawn from the bundle's copy.

Run under a display (scripts/test.sh does this):
    HALOVARDE_BINARY=build/host/halovarde HALOVARDE_SERVICE_BINARY=build/service/halovarde-service \
    HALOVARDE_IENC_ARCHIVES=assets/ienc xvfb-run -a python3 e2e/desktop/test_voyage_map.py
"""
import gzip
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_window import WebDriver, free_port  # noqa: E402

BINARY = os.path.abspath(os.environ.get("HALOVARDE_BINARY", "build/host/halovarde"))
SERVICE = os.path.abspath(os.environ.get("HALOVARDE_SERVICE_BINARY", "build/service/halovarde-service"))
ARCHIVES = os.path.abspath(os.environ.get("HALOVARDE_IENC_ARCHIVES", "assets/ienc"))
ORIGIN = "halovarde://app"
SERVICE_PORT = free_port()
BASE = f"http://127.0.0.1:{SERVICE_PORT}"
PASSWORD = "desktop-demo-password-2026"
OWNER = "proprietaire@transports-seine.test"
CHART_LAYERS = ["ienc-depare", "ienc-fairwy", "ienc-depcnt", "ienc-bank", "ienc-lokbsn", "ienc-lokbsn-line",
                "ienc-morfac", "ienc-pylons", "ienc-obstrn", "ienc-boy", "ienc-boylat"]


def http(method, path, body=None, token=None):
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    data = json.dumps(body).encode() if body is not None else None
    req = urllib.request.Request(BASE + path, data=data, method=method, headers=headers)
    with urllib.request.urlopen(req, timeout=10) as r:
        return json.loads(r.read() or b"null")


def wait_until(check, timeout=20, step=0.2):
    end = time.time() + timeout
    while time.time() < end:
        value = check()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {getattr(check, '__name__', 'a condition')}")


def varints(data):
    value, shift = 0, 0
    for byte in data:
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            yield value
            value, shift = 0, 0


def tile_id_to_zxy(tile_id):
    z, base = 0, 0
    while base + 4 ** z <= tile_id:
        base += 4 ** z
        z += 1
    d, x, y, s = tile_id - base, 0, 0, 1
    while s < 2 ** z:
        rx = 1 & (d // 2)
        ry = 1 & (d ^ rx)
        if ry == 0:
            if rx == 1:
                x, y = s - 1 - x, s - 1 - y
            x, y = y, x
        x, y, d, s = x + s * rx, y + s * ry, d // 4, s * 2
    return z, x, y


def fullest_tile_centre(path):
    """The centre of the archive's fullest zoom-12 tile: where the chart has the most to draw."""
    with open(path, "rb") as f:
        data = f.read()
    root_offset, root_length = (int.from_bytes(data[o:o + 8], "little") for o in (8, 16))
    numbers = list(varints(gzip.decompress(data[root_offset:root_offset + root_length])))
    count = numbers[0]
    ids, lengths = [], numbers[1 + 2 * count:1 + 3 * count]
    for delta in numbers[1:1 + count]:
        ids.append((ids[-1] if ids else 0) + delta)
    tiles = [(lengths[i], tile_id_to_zxy(ids[i])) for i in range(count) if tile_id_to_zxy(ids[i])[0] == 12]
    _, (z, x, y) = max(tiles)
    n = 2 ** z
    lng = (x + 0.5) / n * 360 - 180
    lat = math.degrees(math.atan(math.sinh(math.pi * (1 - 2 * (y + 0.5) / n))))
    return lng, lat


class VoyageMapWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for name, path in (("host", BINARY), ("service", SERVICE), ("FR chart archive", os.path.join(ARCHIVES, "FR.pmtiles"))):
            if not os.path.exists(path):
                raise AssertionError(f"the {name} is not built ({path})")
        cls.tmp = tempfile.mkdtemp(prefix="halovarde-voyage-map-")
        cls.processes = []
        cls.start_service()
        token = http("POST", "/api/auth/login", {"email": OWNER, "password": PASSWORD})["accessToken"]
        cls.voyage = cls.french_voyage(token)

        env = dict(os.environ, XDG_DATA_HOME=os.path.join(cls.tmp, "data"), XDG_CONFIG_HOME=os.path.join(cls.tmp, "config"),
                   XDG_CACHE_HOME=os.path.join(cls.tmp, "cache"), ProgramData=os.path.join(cls.tmp, "ProgramData"))
        port = free_port()
        cls.processes.append(subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        cls.driver = WebDriver(port)
        wait_until(cls.ping, timeout=10, step=0.1)
        cls.driver.start(BINARY, [f"--service-origin={BASE}"])
        cls.sign_in()

    @classmethod
    def start_service(cls):
        env = {k: v for k, v in os.environ.items() if not k.startswith("HALOVARDE_")}
        empty_charts = os.path.join(cls.tmp, "no-charts")
        os.makedirs(empty_charts)
        env.update(HALOVARDE_LISTEN=f"127.0.0.1:{SERVICE_PORT}", HALOVARDE_DATA_DIR=os.path.join(cls.tmp, "service"),
                   HALOVARDE_IENC_DIR=empty_charts, HALOVARDE_LOG_REQUESTS="0")
        seed = subprocess.run([SERVICE, "seed-demo", "--password-stdin"], input=PASSWORD + "\n", env=env,
                              capture_output=True, text=True, timeout=120)
        if seed.returncode != 0:
            raise AssertionError("seed-demo failed: " + seed.stdout + seed.stderr)
        cls.processes.append(subprocess.Popen([SERVICE, "serve"], env=env, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL))

        def healthy():
            try:
                urllib.request.urlopen(BASE + "/health", timeout=1).close()
                return True
            except OSError:
                return False
        wait_until(healthy)

    @classmethod
    def french_voyage(cls, token):
        for voyage in http("GET", "/api/voyages?pageSize=100", token=token)["data"]:
            locks = http("GET", f"/api/voyages/{voyage['id']}/planned-locks", token=token)["data"]
            if locks and all((lock.get("lock_isrs") or "FR").startswith("FR") for lock in locks):
                return voyage["id"]
        raise AssertionError("no demo voyage through French locks")

    @classmethod
    def ping(cls):
        try:
            cls.driver.call("GET", "/status")
            return True
        except Exception:
            return False

    @classmethod
    def sign_in(cls):
        d = cls.driver
        d.s("POST", "/url", {"url": ORIGIN + "/login"})
        d.wait_for("return !!document.querySelector('input[type=email]')", timeout=20)
        d.script("""const set = (el, v) => { Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')
                        .set.call(el, v); el.dispatchEvent(new Event('input', {bubbles: true})); };
                    set(document.querySelector('input[type=email]'), arguments[0]);
                    set(document.querySelector('input[type=password]'), arguments[1]);
                    document.querySelector('button[type=submit]').click();""", OWNER, PASSWORD)
        d.wait_for("return !!document.querySelector('nav.hv-nav')", timeout=30)

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.call("DELETE", f"/session/{cls.driver.session}")
        except Exception:
            pass
        for process in reversed(cls.processes):
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_french_voyage_draws_the_bundle_chart(self):
        # The service has no chart to give: the window's copy is the bundle's.
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(BASE + "/ienc/FR.pmtiles", timeout=5)
        self.assertEqual(refused.exception.code, 404)

        d = self.driver
        d.script("history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));",
                 f"/armateur/voyages/{self.voyage}/carte")
        d.wait_for("return document.querySelector('.hv-voyage-map__map')?.dataset.chartCountry", timeout=30)
        self.assertEqual(d.script("return document.querySelector('.hv-voyage-map__map').dataset.chartCountry"), "FR")
        d.wait_for("return !!document.querySelector('.hv-voyage-map__map').hvMap?.getSource('ienc')", timeout=30)
        lng, lat = fullest_tile_centre(os.path.join(ARCHIVES, "FR.pmtiles"))
        classes = d.async_script("""const [layers, centre, done] = arguments;
            const map = document.querySelector('.hv-voyage-map__map').hvMap;
            map.jumpTo({center: centre, zoom: 12.5});
            map.once('idle', () => {
              const present = layers.filter((id) => map.getLayer(id));
              done([...new Set(map.queryRenderedFeatures({layers: present}).map((f) => f.properties._l))].sort());
            });""", CHART_LAYERS, [lng, lat])
        self.assertIn("DEPARE", classes)


if __name__ == "__main__":
    unittest.main()
