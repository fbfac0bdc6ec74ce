#!/usr/bin/env python3
"""Window tests of this PC's features: the real host window (built to trust a test installer
key and told the service origin with --service-origin), the real service on a free loopback
port with the demo organisations and a release catalogue made by sign-release, and a temporary
ProgramData.

    - the dashboard's remote-support card shows the support agent's state, its switch writes
      "choice.json", and the desktop heartbeat brings the organisation's consent into "org.json";
    - the device-identity card stores the PC's boat and serial port in "machine.json";
    - an update whose signature does not match starts nothing and the banner shows the refusal;
    - a correctly signed update is downloaded, checked by the host and its installer started.

Run under a display with a session bus and an unlocked keyring (scripts/test.sh does this):
    HALOVARDE_BINARY=build/e2e/.../halovarde_test_signed_host HALOVARDE_TEST_INSTALLER_KEY=...
    HALOVARDE_SIGN_RELEASE=build/tools/sign-release/sign-release HALOVARDE_SERVICE_BINARY=...
    xvfb-run -a python3 e2e/desktop/test_this_pc.py
"""
import base64
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot import text_contrast  # noqa: E402
from test_window import WebDriver, free_port  # noqa: E402

BINARY = os.path.abspath(os.environ.get("HALOVARDE_BINARY", ""))
SERVICE = os.environ.get("HALOVARDE_SERVICE_BINARY", "")
SIGN_RELEASE = os.environ.get("HALOVARDE_SIGN_RELEASE", "")
KEY = os.environ.get("HALOVARDE_TEST_INSTALLER_KEY", "")
ORIGIN = "halovarde://app"
SERVICE_PORT = free_port()
BASE = f"http://127.0.0.1:{SERVICE_PORT}"
PASSWORD = "desktop-demo-password-2026"
OWNER = "proprietaire@transports-seine.test"


def missing():
    for name, path in (("host", BINARY), ("service", SERVICE), ("sign-release", SIGN_RELEASE), ("test key", KEY)):
        if not path or not os.path.exists(path):
            return f"the {name} is not built ({path or 'unset'})"
    return None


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


def read_json(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def read_words(path):
    try:
        with open(path) as f:
            return f.read().split() or None
    except OSError:
        return None


class ThisPcWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        reason = missing()
        if reason:
            raise unittest.SkipTest(reason)
        cls.tmp = tempfile.mkdtemp(prefix="halovarde-this-pc-")
        cls.processes = []
        cls.support = os.path.join(cls.tmp, "ProgramData", "Halovarde", "remote-support")
        os.makedirs(cls.support)
        with open(os.path.join(cls.support, "status.json"), "w") as f:
            f.write('\ufeff{"active": true, "id": "123456789", "managedBy": "app", "localEnabled": true}')
        cls.releases = os.path.join(cls.tmp, "releases")
        cls.start_service()
        cls.token = http("POST", "/api/auth/login", {"email": OWNER, "password": PASSWORD})["accessToken"]
        http("PUT", "/api/organization/remote-support", {"allowed": True}, cls.token)

        env = dict(os.environ, ProgramData=os.path.join(cls.tmp, "ProgramData"), COMPUTERNAME="PC-BORD-1",
                   XDG_DATA_HOME=os.path.join(cls.tmp, "data"), XDG_CONFIG_HOME=os.path.join(cls.tmp, "config"),
                   XDG_CACHE_HOME=os.path.join(cls.tmp, "cache"), TMPDIR=os.path.join(cls.tmp, "temp"))
        os.makedirs(env["TMPDIR"])
        port = free_port()
        cls.processes.append(subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        cls.driver = WebDriver(port)
        wait_until(lambda: cls.ping(), timeout=10, step=0.1)
        cls.driver.start(BINARY, [f"--service-origin={BASE}"])
        cls.sign_in()

    @classmethod
    def start_service(cls):
        env = {k: v for k, v in os.environ.items() if not k.startswith("HALOVARDE_")}
        env.update(HALOVARDE_LISTEN=f"127.0.0.1:{SERVICE_PORT}", HALOVARDE_DATA_DIR=os.path.join(cls.tmp, "service"),
                   HALOVARDE_RELEASES_DIR=cls.releases, HALOVARDE_LOG_REQUESTS="0")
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
            pass  # the host may have exited for the installer
        for process in reversed(cls.processes):
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def page_answers(self):
        try:
            self.driver.script("return 1")
            return True
        except Exception:
            return False

    def text(self, selector):
        return self.driver.script("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;",
                                  selector)

    def wait_text(self, selector, fragment, timeout=20):
        def found():
            return fragment in (self.text(selector) or "")
        wait_until(found, timeout)
        return self.text(selector)

    def test_0_sidebar_selects_are_legible_in_both_themes(self):
        # Language and voice at the bottom of the side navigation, read from the window's pixels:
        # the text (left of the arrow) stands out from the select's own background.
        d = self.driver
        d.wait_for("return document.querySelectorAll('.hv-nav__select select').length >= 1", timeout=20)
        for theme in ("light", "dark"):
            d.script("document.querySelector(`[data-theme-choice='${arguments[0]}']`).click();", theme)
            d.wait_for(f"return document.documentElement.dataset.theme === '{theme}'")
            count = d.script("return document.querySelectorAll('.hv-nav__select select').length;")
            for index in range(count):
                # The select's box in the window's screenshot (the element screenshot of
                # WebKitWebDriver comes out black under Xvfb).
                box = d.script("""const el = document.querySelectorAll('.hv-nav__select select')[arguments[0]];
                    el.scrollIntoView({block: 'center'});
                    const r = el.getBoundingClientRect(), k = devicePixelRatio;
                    return {x: r.left * k, y: r.top * k, w: r.width * k, h: r.height * k,
                            label: el.selectedOptions[0].textContent};""", index)
                crop = (box["x"], box["y"], box["x"] + box["w"] * 0.7, box["y"] + box["h"])
                # A box of one flat colour is a frame painted before the select was: the window's
                # screenshot is its latest frame, so it is taken again after the next ones.
                for _ in range(20):
                    d.async_script("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));")
                    background, ratio = text_contrast(base64.b64decode(d.s("GET", "/screenshot")), crop)
                    if ratio > 1.0:
                        break
                    time.sleep(0.25)
                self.assertGreaterEqual(ratio, 4.5, f"{theme} theme, select showing {box['label']!r}: text on {background}")
        d.script("document.querySelector(`[data-theme-choice='system']`).click();")

    def test_1_remote_support_card_shows_the_agent_and_writes_the_choice(self):
        # The heartbeat at sign-in reported the PC and wrote the organisation's consent.
        org = wait_until(lambda: read_json(os.path.join(self.support, "org.json")))
        self.assertEqual(org["allowed"], True)
        setting = wait_until(lambda: (lambda s: s if s["pcs"] == 1 else None)(
            http("GET", "/api/organization/remote-support", token=self.token)))
        self.assertEqual(setting["pcs_active"], 1)

        d = self.driver
        d.script("history.pushState(null, '', '/armateur'); dispatchEvent(new PopStateEvent('popstate'));")
        card = self.wait_text("[data-card=remote-support]", "Prêt : Halovarde peut vous proposer une session.")
        self.assertIn("Identifiant de ce PC : 123456789", card)
        self.assertTrue(d.script("return document.querySelector('[data-card=remote-support] input[role=switch]').checked"))
        self.assertIsNone(self.text("[data-card=machine-identity] form"))

        d.script("document.querySelector('[data-card=remote-support] input[role=switch]').click()")
        choice = wait_until(lambda: read_json(os.path.join(self.support, "choice.json")))
        self.assertEqual(list(choice), ["decidedAt", "enabled", "source"])
        self.assertEqual((choice["enabled"], choice["source"]), (False, "ui"))
        self.wait_text("[data-card=remote-support]", "Coupé sur ce PC.")

        # The agent applies the choice; the card picks the new status up at its next reading.
        with open(os.path.join(self.support, "status.json"), "w") as f:
            json.dump({"active": False, "managedBy": "app", "localEnabled": False}, f)
        d.script("document.querySelector('[data-card=remote-support] input[role=switch]').click()")
        wait_until(lambda: (read_json(os.path.join(self.support, "choice.json")) or {}).get("enabled") is True)
        self.wait_text("[data-card=remote-support]", "Application en cours")

    def test_2_device_identity_is_kept_in_the_host_store(self):
        d = self.driver
        d.script("history.pushState(null, '', '/armateur'); dispatchEvent(new PopStateEvent('popstate'));")
        self.wait_text("[data-card=machine-identity]", "Aucun bateau sélectionné")
        self.click_button("[data-card=machine-identity]", "Configurer cet appareil")
        boat = d.wait_for("""const o = [...document.querySelectorAll('[data-card=machine-identity] select[name=boatId] option')]
                               .find((o) => o.textContent.includes(' (ENI ')); return o && [o.value, o.textContent];""")
        self.assertTrue(d.script("return document.querySelector('select[name=serialBaudRate]').disabled"))
        d.script("""const set = (el, proto, v, type) => { Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, v);
                        el.dispatchEvent(new Event(type, {bubbles: true})); };
                    set(document.querySelector('select[name=boatId]'), HTMLSelectElement.prototype, arguments[0], 'change');
                    set(document.querySelector('input[name=serialPort]'), HTMLInputElement.prototype, ' COM3 ', 'input');""",
                 boat[0])
        d.wait_for("return !document.querySelector('select[name=serialBaudRate]').disabled")
        d.script("""const el = document.querySelector('select[name=serialBaudRate]');
                    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(el, '38400');
                    el.dispatchEvent(new Event('change', {bubbles: true}));""")
        self.click_button("[data-card=machine-identity]", "Enregistrer")
        name = boat[1].split(" (ENI ")[0]
        self.wait_text("[data-card=machine-identity]", "Port série : COM3 · 38400 bauds")
        store = os.path.join(self.tmp, "data", "fr.halovarde.desktop", "machine.json")
        device = wait_until(lambda: (read_json(store) or {}).get("device"))
        self.assertEqual({k: device[k] for k in ("boatId", "boatName", "serialPort", "serialBaudRate")},
                         {"boatId": boat[0], "boatName": name, "serialPort": "COM3", "serialBaudRate": 38400})
        self.assertRegex(device["updatedAt"], r"^\d{4}-\d\d-\d\dT")
        self.assertEqual(self.text("[data-banner=device]"), f"Cet appareil : {name} · COM3 · 38400 bauds")

        self.click_button("[data-card=machine-identity]", "Modifier")
        self.click_button("[data-card=machine-identity]", "Réinitialiser")
        self.wait_text("[data-card=machine-identity]", "Aucun bateau sélectionné")
        cleared = read_json(store)["device"]
        self.assertEqual([cleared[k] for k in ("boatId", "boatName", "serialPort", "serialBaudRate")], [None] * 4)
        self.assertIsNone(self.text("[data-banner=device]"))

    def click_button(self, scope, label):
        self.driver.wait_for("""return [...document.querySelectorAll(arguments[0] + ' button')]
                                  .some((b) => b.textContent === arguments[1] && !b.disabled);""".replace(
            "arguments[0]", json.dumps(scope)).replace("arguments[1]", json.dumps(label)))
        self.driver.script("""for (const b of document.querySelectorAll(arguments[0] + ' button'))
                                  if (b.textContent === arguments[1]) { b.click(); break; }""", scope, label)

    def publish(self, installer_text):
        installer = os.path.join(self.tmp, "Halovarde-2.3.0.exe")
        with open(installer, "w") as f:
            f.write(installer_text)
        os.chmod(installer, 0o755)
        out = subprocess.run([SIGN_RELEASE, "publish", KEY, installer, self.releases, "2.3.0",
                              "--changelog", "Corrections du livre de bord"], capture_output=True, text=True, check=True)
        return out.stdout.strip()

    def test_3_update_with_a_bad_signature_then_a_good_one(self):
        marker = os.path.join(self.tmp, "installer-ran.txt")
        folder = self.publish(f'#!/bin/sh\necho "$1 $PPID" > "{marker}"\n')
        other_key = os.path.join(self.tmp, "other.key")
        subprocess.run([SIGN_RELEASE, "keygen", other_key], capture_output=True, check=True)
        subprocess.run([SIGN_RELEASE, "sign", other_key, os.path.join(folder, "Halovarde-2.3.0.exe")], check=True)

        d = self.driver
        d.s("POST", "/url", {"url": ORIGIN + "/armateur"})  # a new page: the banner checks once on mount
        d.wait_for("return !!document.querySelector('nav.hv-nav')", timeout=30)
        banner = self.wait_text("[data-banner=update]", "Nouvelle version disponible")
        self.assertIn("v2.3.0", banner)
        self.assertIn("(actuelle : v2.2.90)", banner)
        self.assertIn("Corrections du livre de bord", banner)

        self.click_button("[data-banner=update]", "Mettre à jour")
        error = self.wait_text("[data-update-error]", "MAJ échouée")
        self.assertEqual(error, "MAJ échouée : installeur refusé : signature invalide. "
                                f"Téléchargement manuel possible : {BASE}/api/app/install")
        self.assertFalse(os.path.exists(marker))
        downloaded = os.path.join(self.tmp, "temp", "halovarde", "Halovarde-2.3.0.exe")
        self.assertTrue(os.path.exists(downloaded + ".sig"))

        # Signed with the key the host trusts: downloaded again, checked, started; the host exits.
        subprocess.run([SIGN_RELEASE, "sign", KEY, os.path.join(folder, "Halovarde-2.3.0.exe")], check=True)
        self.click_button("[data-banner=update]", "Mettre à jour")
        self.wait_text("[data-banner=update] .hv-banner__action", "Installeur lancé", timeout=30)
        ran = wait_until(lambda: read_words(marker))
        relaunch = int(ran[1])
        try:
            self.assertEqual(ran[0], "/S")
            with open(downloaded) as f:
                self.assertIn("installer-ran.txt", f.read())
            wait_until(lambda: not self.page_answers())  # the host exits so the installer can replace it
        finally:
            try:
                os.kill(relaunch, signal.SIGTERM)  # the sequence that starts the program again
            except ProcessLookupError:
                pass


if __name__ == "__main__":
    if not os.environ.get("DISPLAY"):
        sys.exit("no display: run under xvfb-run")
    unittest.main(verbosity=2)
