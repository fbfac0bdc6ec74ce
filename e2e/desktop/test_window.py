#!/usr/bin/env python3
"""Desktop-window tests: the real host window under Xvfb, driven through WebKitWebDriver.

The host is started by WebKitWebDriver with "--automation" (see ARCHITECTURE.md, "Automation
mode"). A small loopback HTTP server stands in for the service (fetch, WebSocket and server-sent
events from the page's origin) and for outside pages. Run under a display:
    xvfb-run -a python3 e2e/desktop/test_window.py  (HALOVARDE_BINARY=build/host/halovarde)
"""
import base64
import hashlib
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

BINARY = os.path.abspath(os.environ.get("HALOVARDE_BINARY", "build/host/halovarde"))
ORIGIN = "halovarde://app"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class StandIn(http.server.BaseHTTPRequestHandler):
    """The service stand-in: records Origin headers; /ws echoes one WebSocket message, /sse sends
    one event, /page is an outside page."""
    origins = []
    marks = []
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.startswith("/mark?"):
            StandIn.marks.append(self.path[6:])
        else:
            StandIn.origins.append((self.path, self.headers.get("Origin")))
        if self.path == "/ws":
            return self.websocket()
        if self.path == "/sse":
            self.send_response(200)
            self.send_header("Content-Type", "text/event-stream")
            self.send_header("Connection", "close")
            self.send_header("Access-Control-Allow-Origin", ORIGIN)
            self.end_headers()
            self.wfile.write(b"data: position\n\n")
            self.wfile.flush()
            time.sleep(0.5)
            return
        page = self.path == "/page" or self.path.startswith("/veli/")
        body = b"<title>outside</title>outside page" if page else b'{"status":"ok"}'
        self.send_response(200)
        self.send_header("Content-Type", "text/html" if page else "application/json")
        self.send_header("Access-Control-Allow-Origin", ORIGIN)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def websocket(self):
        accept = base64.b64encode(hashlib.sha1(
            (self.headers["Sec-WebSocket-Key"] + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
        self.send_response(101)
        self.send_header("Upgrade", "websocket")
        self.send_header("Connection", "Upgrade")
        self.send_header("Sec-WebSocket-Accept", accept.decode())
        self.end_headers()
        self.wfile.flush()
        head = self.rfile.read(2)
        length = head[1] & 0x7F
        mask = self.rfile.read(4)
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(self.rfile.read(length)))
        reply = b"echo:" + payload
        self.wfile.write(bytes([0x81, len(reply)]) + reply)
        self.wfile.flush()
        time.sleep(0.5)


class WebDriver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=60) as r:
                return json.loads(r.read() or b"null").get("value")
        except urllib.error.HTTPError as e:
            raise AssertionError(f"{method} {path}: {e.read().decode()}") from None

    def s(self, method, path, body=None):
        return self.call(method, f"/session/{self.session}{path}", body)

    def start(self, binary, args=()):
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation", *args]}}}}
        self.session = self.call("POST", "/session", caps)["sessionId"]

    def script(self, source, *args):
        return self.s("POST", "/execute/sync", {"script": source, "args": list(args)})

    def async_script(self, source, *args):
        return self.s("POST", "/execute/async", {"script": source, "args": list(args)})

    def wait_for(self, source, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            value = self.script(source)
            if value:
                return value
            time.sleep(0.1)
        raise AssertionError("timed out waiting for " + source)


def close_browser(profile):
    """Closes the VELI browser of `profile` through its DevTools endpoint, if one still runs."""
    try:
        with open(os.path.join(profile, "DevToolsActivePort")) as f:
            port = int(f.readline())
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/version", timeout=3) as r:
            path = "/devtools/" + json.load(r)["webSocketDebuggerUrl"].split("/devtools/", 1)[1]
    except (OSError, ValueError, KeyError, IndexError):
        return
    with socket.create_connection(("127.0.0.1", port), timeout=3) as s:
        s.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                   "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        s.recv(4096)
        payload = b'{"id":1,"method":"Browser.close"}'
        s.sendall(bytes([0x81, 0x80 | len(payload), 0, 0, 0, 0]) + payload)
        time.sleep(0.5)


# Calls the bridge from the page: resolves with {ok, value} or {ok: false, error}.
INVOKE = """const [name, args, done] = arguments;
window.__HALOVARDE__.invoke(name, args).then((value) => done({ok: true, value}),
                                             (error) => done({ok: false, error}));"""


class DesktopWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="halovarde-desktop-")
        cls.opened = os.path.join(cls.tmp, "opened.txt")
        opener = os.path.join(cls.tmp, "opener.sh")
        with open(opener, "w") as f:
            f.write(f'#!/bin/sh\necho "$1" >> "{cls.opened}"\n')
        os.chmod(opener, 0o755)
        cls.program_data = os.path.join(cls.tmp, "ProgramData")
        os.makedirs(cls.program_data)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), StandIn)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.service = f"http://127.0.0.1:{cls.server.server_address[1]}"

        cls.veli_profile = os.path.join(cls.tmp, "LocalAppData", "Halovarde", "veli-edge")
        env = dict(os.environ, HALOVARDE_URL_OPENER=opener, ProgramData=cls.program_data,
                   LOCALAPPDATA=os.path.join(cls.tmp, "LocalAppData"),
                   HALOVARDE_VELI_LOGIN_URL=f"http://www.veli.localhost:{cls.server.server_address[1]}/veli/Login.html",
                   HALOVARDE_VELI_BROWSER_ARGS="--headless=new --disable-gpu --disable-background-networking "
                                               "--disable-component-update --password-store=basic",
                   XDG_DATA_HOME=os.path.join(cls.tmp, "data"), XDG_CONFIG_HOME=os.path.join(cls.tmp, "config"),
                   XDG_CACHE_HOME=os.path.join(cls.tmp, "cache"))
        env.pop("COMPUTERNAME", None)
        port = free_port()
        cls.driver_process = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.driver = WebDriver(port)
        for _ in range(100):
            try:
                cls.driver.call("GET", "/status")
                break
            except Exception:
                time.sleep(0.1)
        cls.driver.start(BINARY)

    @classmethod
    def tearDownClass(cls):
        close_browser(cls.veli_profile)
        try:
            cls.driver.call("DELETE", f"/session/{cls.driver.session}")
        except AssertionError:
            pass  # the session may already have lost its window
        finally:
            cls.driver_process.terminate()
            cls.driver_process.wait(10)
            cls.server.shutdown()
            shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        d = self.driver
        d.s("POST", "/url", {"url": ORIGIN + "/index.html"})
        d.wait_for("return document.readyState === 'complete' && !!window.__HALOVARDE__")

    def invoke(self, name, args=None):
        return self.driver.async_script(INVOKE, name, args or {})

    def test_start_page_is_the_bundle_index(self):
        d = self.driver
        self.assertEqual(d.s("GET", "/title"), "Halovarde")
        # The document loaded is the bundle's index.html; the client then moves to its start route.
        self.assertEqual(d.script("return performance.getEntriesByType('navigation')[0].name"), ORIGIN + "/index.html")
        self.assertIn(d.s("GET", "/url"), [ORIGIN + "/index.html", ORIGIN + "/login"])
        self.assertEqual(d.script("return document.documentElement.lang"), "fr")
        self.assertTrue(d.script("return !!document.getElementById('root')"))
        # The host's client is its bundle: no shell worker is registered (a browser's client has one).
        registrations = d.async_script("""const done = arguments[0];
            if (!navigator.serviceWorker) { done(0); return; }
            setTimeout(() => navigator.serviceWorker.getRegistrations().then((r) => done(r.length), () => done(0)), 500);""")
        self.assertEqual(registrations, 0)
        shot = os.environ.get("HALOVARDE_SCREENSHOT")
        if shot:
            with open(shot, "wb") as f:
                f.write(base64.b64decode(d.s("GET", "/screenshot")))

    def test_pages_run_under_the_security_policy(self):
        d = self.driver
        # The client itself runs (its scripts come from the bundle); an inline script does not.
        d.wait_for("return !!document.querySelector('h1')")
        result = d.async_script("""const done = arguments[0];
            const refused = [];
            document.addEventListener('securitypolicyviolation', (e) => refused.push(e.effectiveDirective));
            const inline = document.createElement('script');
            inline.textContent = 'window.__inlineRan = true;';
            document.head.appendChild(inline);
            setTimeout(() => done({ran: window.__inlineRan === true, refused}), 300);""")
        self.assertFalse(result["ran"])
        self.assertTrue(any(r.startswith("script-src") for r in result["refused"]), result)

    def test_reload_on_a_client_route_shows_the_page_shell(self):
        d = self.driver
        # /diag needs no session, so the client keeps the route (signed-in routes send a visitor
        # to /login).
        d.s("POST", "/url", {"url": ORIGIN + "/diag"})
        d.s("POST", "/refresh", {})
        d.wait_for("return document.readyState === 'complete' && !!document.querySelector('h1')")
        self.assertEqual(d.s("GET", "/url"), ORIGIN + "/diag")
        self.assertEqual(d.s("GET", "/title"), "Halovarde")
        self.assertTrue(d.script("return !!document.getElementById('root')"))

    def test_blank_target_links_open_outside_and_the_page_stays(self):
        d = self.driver
        # Without a session the client settles on its sign-in page first.
        d.wait_for("return location.pathname === '/login'")
        links = ["https://example.org/aide?x=1", "mailto:support@halovarde.fr", "https://example.org/popup"]
        for href in links[:2]:
            d.script("""const a = document.createElement('a'); a.href = arguments[0]; a.target = '_blank';
                        const span = document.createElement('span'); span.textContent = 'lien'; a.appendChild(span);
                        document.body.appendChild(a); span.click();""", href)
            time.sleep(0.3)  # keep the recorder's lines in click order
        d.script("""const b = document.createElement('button'); b.id = 'popup'; b.textContent = 'popup';
                    b.onclick = () => window.open(arguments[0], '_blank'); document.body.appendChild(b);""", links[2])
        button = d.s("POST", "/element", {"using": "css selector", "value": "#popup"})
        d.s("POST", f"/element/{list(button.values())[0]}/click", {})  # a user gesture opens windows
        def opened():
            if not os.path.exists(self.opened):
                return []
            with open(self.opened) as f:
                return f.read().split()
        end = time.time() + 10
        while time.time() < end and len(opened()) < len(links):
            time.sleep(0.1)
        self.assertEqual(opened(), links)
        self.assertEqual(d.s("GET", "/url"), ORIGIN + "/login")

    def test_links_without_blank_target_navigate_inside(self):
        d = self.driver
        d.script("""const a = document.createElement('a'); a.href = arguments[0]; a.id = 'inside';
                    a.textContent = 'x'; document.body.appendChild(a); a.click();""", self.service + "/page")
        d.wait_for(f"return location.href === '{self.service}/page'")
        self.assertEqual(d.s("GET", "/title"), "outside")
        self.assertFalse(d.script("return !!window.__HALOVARDE__"))  # no bridge outside the origin

    def test_bridge_refuses_calls_without_the_key_and_validates(self):
        d = self.driver
        raw = d.async_script("""const done = arguments[0];
            window.webkit.messageHandlers.halovarde.postMessage(JSON.stringify({cmd: 'remote_support_state', args: {}}))
              .then((r) => done(JSON.parse(r)));""")
        self.assertEqual(raw, {"ok": False, "error": "bridge call refused: invalid key"})
        self.assertEqual(self.invoke("no_such_command"), {"ok": False, "error": "command no_such_command not found"})
        self.assertEqual(self.invoke("run_installer"), {"ok": False, "error":
                         "invalid args `path` for command `run_installer`: missing required key path"})
        self.assertEqual(self.invoke("app.version"), {"ok": True, "value": "2.2.90"})
        installer = os.path.join(self.tmp, "Halovarde-update-2.3.0.exe")
        with open(installer, "w") as f:
            f.write("#!/bin/sh\ntouch started\n")
        refused = self.invoke("run_installer", {"path": installer})
        self.assertFalse(refused["ok"])
        self.assertTrue(refused["error"].startswith("installeur refusé : "), refused)

    def test_remote_support_state_and_consents(self):
        text = self.driver.async_script("""const done = arguments[0];
            window.__HALOVARDE__.invoke('remote_support_state').then((v) => done(JSON.stringify(v)));""")
        self.assertRegex(text, r'^\{"available":false,"hostname":"[^"]+","choice":null,"org":null,"status":null\}$')
        refused = self.invoke("remote_support_set_choice", {"enabled": False, "decidedAt": "2026-05-01T08:00:00Z"})
        self.assertEqual(refused, {"ok": False, "error": "support à distance non installé sur ce PC"})
        folder = os.path.join(self.program_data, "Halovarde", "remote-support")
        os.makedirs(folder)
        try:
            ok = self.invoke("remote_support_set_choice", {"enabled": False, "decidedAt": "2026-05-01T08:00:00Z"})
            self.assertEqual(ok, {"ok": True, "value": None})
            with open(os.path.join(folder, "choice.json")) as f:
                self.assertEqual(f.read(), '{"decidedAt":"2026-05-01T08:00:00Z","enabled":false,"source":"ui"}')
            state = self.invoke("remote_support_state")["value"]
            self.assertTrue(state["available"])
            self.assertEqual(state["choice"]["enabled"], False)
        finally:
            shutil.rmtree(os.path.join(self.program_data, "Halovarde"))

    def test_facilities_respect_the_capability(self):
        temp = self.invoke("path.temp_dir")["value"]
        target = self.invoke("path.join", {"paths": [temp, "halovarde-desktop-test.txt"]})["value"]
        self.assertTrue(self.invoke("fs.write_text_file", {"path": target, "contents": "é"})["ok"])
        self.assertEqual(self.invoke("fs.read_text_file", {"path": target})["value"], "é")
        self.invoke("fs.remove", {"path": target})
        outside = self.invoke("fs.read_text_file", {"path": temp + "/../etc/passwd"})
        self.assertFalse(outside["ok"])
        self.assertIn("hors des dossiers autorisés", outside["error"])
        self.assertFalse(self.invoke("http.fetch", {"url": self.service + "/x"})["ok"])  # not a configured origin
        self.assertTrue(self.invoke("store.set", {"path": "machine.json", "key": "device",
                                                  "value": {"boatId": "b-1"}})["ok"])
        self.assertTrue(self.invoke("store.save", {"path": "machine.json"})["ok"])
        with open(os.path.join(self.tmp, "data", "fr.halovarde.desktop", "machine.json")) as f:
            self.assertEqual(json.load(f), {"device": {"boatId": "b-1"}})

    def test_page_reaches_the_service_with_fetch_websocket_and_events(self):
        d = self.driver
        StandIn.origins.clear()
        result = d.async_script("""const [base, done] = arguments; const out = {};
            fetch(base + '/api/health').then((r) => r.json()).then((j) => { out.fetch = j.status; next(); },
                                                                   (e) => { out.fetch = 'error ' + e; next(); });
            function next() {
              const ws = new WebSocket(base.replace('http', 'ws') + '/ws');
              ws.onopen = () => ws.send('hello');
              ws.onmessage = (m) => { out.ws = m.data; ws.close(); sse(); };
              ws.onerror = () => { out.ws = 'error'; sse(); };
            }
            function sse() {
              const es = new EventSource(base + '/sse');
              es.onmessage = (m) => { out.sse = m.data; es.close(); done(out); };
              es.onerror = () => { out.sse = 'error'; es.close(); done(out); };
            }""", self.service)
        self.assertEqual(result, {"fetch": "ok", "ws": "echo:hello", "sse": "position"})
        self.assertEqual({o for _, o in StandIn.origins}, {ORIGIN})

    @unittest.skipUnless(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "needs a session bus with a keyring")
    def test_protected_store_keeps_tokens_out_of_files(self):
        token = "refresh-" + base64.b16encode(os.urandom(8)).decode()
        self.assertEqual(self.invoke("secure.set", {"key": "halovarde_refresh", "value": token}),
                         {"ok": True, "value": None})
        self.assertEqual(self.invoke("secure.get", {"key": "halovarde_refresh"})["value"], token)
        for root, _, files in os.walk(self.tmp):
            for name in files:
                with open(os.path.join(root, name), "rb") as f:
                    self.assertNotIn(token.encode(), f.read(), name)
        self.invoke("secure.delete", {"key": "halovarde_refresh"})
        self.assertIsNone(self.invoke("secure.get", {"key": "halovarde_refresh"})["value"])

    def test_open_veli_runs_on_a_worker_while_the_window_answers(self):
        d = self.driver
        StandIn.marks.clear()
        result = d.async_script("""const done = arguments[0]; const h = window.__HALOVARDE__;
            const script = "fetch('/mark?' + location.pathname)";
            let quick = false;
            h.invoke('open_veli', {script}).then(
              () => done({ok: true, quick}), (error) => done({ok: false, error, quick}));
            h.invoke('app.version').then(() => { quick = true; });""")
        self.assertTrue(result["ok"], result)
        self.assertTrue(result["quick"])  # answered while open_veli was still waiting
        end = time.time() + 10
        while time.time() < end and "/veli/Login.html" not in StandIn.marks:
            time.sleep(0.1)
        self.assertIn("/veli/Login.html", StandIn.marks)
        close_browser(self.veli_profile)

    def test_message_dialog_waits_for_the_user(self):
        d = self.driver
        self.assertEqual(self.invoke("dialog.message", {"title": "Fichier enregistré", "kind": "notice"}),
                         {"ok": False, "error": "invalid args `message` for command `dialog.message`: "
                                                "missing required key message"})
        d.script("""window.__dialog = 'pending';
            window.__HALOVARDE__.invoke('dialog.message', {title: 'Fichier enregistré',
              message: 'Enregistré dans votre dossier Téléchargements : bon.pdf', kind: 'info'})
              .then(() => { window.__dialog = 'closed'; });""")
        window_id = ""
        end = time.time() + 10
        while time.time() < end and not window_id:
            found = subprocess.run(["xdotool", "search", "--name", "Fichier enregistré"], capture_output=True, text=True)
            window_id = found.stdout.split()[0] if found.stdout.split() else ""
            time.sleep(0.1)
        self.assertTrue(window_id, "no native dialog window")
        self.assertEqual(self.invoke("app.version")["value"], "2.2.90")  # the page still answers
        self.assertEqual(d.script("return window.__dialog"), "pending")
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id, "key", "--clearmodifiers", "Return"], capture_output=True)
        d.wait_for("return window.__dialog === 'closed'")

    def test_storage_survives_a_restart(self):
        d = self.driver
        write = """const done = arguments[0]; localStorage.setItem('halovarde_sync_queue_v2', '[1]');
            const r = indexedDB.open('halovarde-test', 1);
            r.onupgradeneeded = () => r.result.createObjectStore('photos');
            r.onsuccess = () => { const tx = r.result.transaction('photos', 'readwrite');
              tx.objectStore('photos').put('jpeg', 'p1'); tx.oncomplete = () => done(true); };"""
        read = """const done = arguments[0]; const queue = localStorage.getItem('halovarde_sync_queue_v2');
            const r = indexedDB.open('halovarde-test', 1);
            r.onsuccess = () => { const g = r.result.transaction('photos').objectStore('photos').get('p1');
              g.onsuccess = () => done([queue, g.result]); };
            r.onerror = () => done([queue, null]);"""
        self.assertTrue(d.async_script(write))
        try:
            d.call("DELETE", f"/session/{d.session}")
        except AssertionError:
            pass
        d.start(BINARY)  # a new host process
        d.wait_for("return document.readyState === 'complete' && !!window.__HALOVARDE__")
        self.assertEqual(d.async_script(read), ["[1]", "jpeg"])

    def test_page_reaches_the_real_service(self):
        binary = os.environ.get("HALOVARDE_SERVICE_BINARY")
        if not binary or not os.path.exists(binary):
            self.skipTest("the service is not built")
        port = free_port()
        data = os.path.join(self.tmp, "service-data")
        env = {k: v for k, v in os.environ.items() if not k.startswith("HALOVARDE_")}
        env.update(HALOVARDE_LISTEN=f"127.0.0.1:{port}", HALOVARDE_DATA_DIR=data, HALOVARDE_LOG_REQUESTS="0")
        service = subprocess.Popen([binary, "serve"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            base = f"http://127.0.0.1:{port}"
            end = time.time() + 20
            while time.time() < end:
                try:
                    urllib.request.urlopen(base + "/health", timeout=1).close()
                    break
                except OSError:
                    time.sleep(0.1)
            result = self.driver.async_script("""const [base, done] = arguments;
                fetch(base + '/health').then((r) => done({status: r.status}), (e) => done({error: String(e)}));""", base)
            self.assertEqual(result, {"status": 200})  # CORS admits halovarde://app
        finally:
            service.terminate()
            service.wait(10)


if __name__ == "__main__":
    if not os.environ.get("DISPLAY"):
        sys.exit("no display: run under xvfb-run")
    unittest.main(verbosity=2)
