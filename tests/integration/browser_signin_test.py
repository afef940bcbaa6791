#!/usr/bin/env python3
"""The server's sign-in page in a real headless Chromium, driven through Selenium.

Starts velotrix-server on a free loopback port with a fresh store, plays the game's side of
the browser sign-in (a loopback listener that receives the redirect, the PKCE verifier and
the code exchange) and checks: register, a wrong password, sign in, the redirect with the
code and the state, a code used twice, a code without the right verifier.

With --game, also the game itself: the velotrix program (headless, driven by its automation
script) opens the sign-in page through the system browser, which here is a stand-in
"xdg-open" that signs in with headless Chromium; the game receives the code on its loopback
port, logs in, and a second device signing in to the same account continues the same player.

Usage: browser_signin_test.py --server PATH/velotrix-server [--game PATH/velotrix]
"""

import argparse
import base64
import hashlib
import http.server
import json
import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.error
import urllib.parse
import urllib.request

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from browser_support import WAIT, chromium, start_answering, stop

SERVER = None
GAME = None


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


class GameListener:
    """The game's loopback listener: remembers every redirect it receives."""

    def __init__(self):
        received = self.received = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                # The browser may also ask for a favicon; only the redirects count.
                if self.path.startswith("/velotrix-signin"):
                    received.append(self.path)
                body = b"<p id='back'>Return to the game.</p>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Server:
    def __init__(self, binary):
        self.dir = tempfile.mkdtemp(prefix="velotrix-browser-")
        config = os.path.join(self.dir, "velotrix.toml")

        def start(ports):
            with open(config, "w") as f:
                # Players start past the first-run tutorial, which would take the game's first
                # taps.
                f.write('[server]\npublic_base_url = "http://127.0.0.1:%d"\nlog_level = "warn"\n'
                        "[identity]\npbkdf2_iterations = 1000\n"
                        "[rules.new_player]\nuser_level = 2\n" % ports[0])
            return subprocess.Popen(
                [binary, "--listen", "127.0.0.1:%d" % ports[0],
                 "--store", "sqlite:" + os.path.join(self.dir, "server.sqlite"),
                 "--config", config])

        self.process, (self.port,) = start_answering(
            start, lambda ports: "http://127.0.0.1:%d/healthz" % ports[0])
        self.base = "http://127.0.0.1:%d" % self.port

    def post(self, path, fields):
        request = urllib.request.Request(
            self.base + path, data=urllib.parse.urlencode(fields).encode(),
            headers={"Content-Type": "application/x-www-form-urlencoded"})
        try:
            with urllib.request.urlopen(request, timeout=10) as r:
                return r.status, json.loads(r.read())
        except urllib.error.HTTPError as e:
            return e.code, json.loads(e.read())

    def get_json(self, path, token):
        request = urllib.request.Request(self.base + path,
                                         headers={"Authorization": "Bearer " + token})
        with urllib.request.urlopen(request, timeout=10) as r:
            return json.loads(r.read())

    def close(self):
        stop(self.process)
        shutil.rmtree(self.dir, ignore_errors=True)


class SignInPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(SERVER)
        cls.game = GameListener()
        cls.driver, cls.profile = chromium()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)
        cls.game.close()
        cls.server.close()

    def open_sign_in(self):
        """Opens the page as the game does; returns (verifier, state, redirect_uri)."""
        verifier = b64url(secrets.token_bytes(32))
        state = b64url(secrets.token_bytes(16))
        redirect = "http://127.0.0.1:%d/velotrix-signin" % self.game.port
        query = urllib.parse.urlencode({
            "response_type": "code", "client_id": "velotrix", "redirect_uri": redirect,
            "state": state, "code_challenge_method": "S256",
            "code_challenge": b64url(hashlib.sha256(verifier.encode()).digest()), "lang": "en"})
        self.driver.get(self.server.base + "/idp/authorize?" + query)
        return verifier, state, redirect

    def submit(self, name, password, button):
        d = self.driver
        d.find_element(By.ID, "name").clear()
        d.find_element(By.ID, "name").send_keys(name)
        d.find_element(By.ID, "password").send_keys(password)
        d.find_element(By.ID, button).click()

    def redirected_code(self, state, before):
        """Waits for the browser to arrive at the game's port; returns the code it carried."""
        WebDriverWait(self.driver, WAIT).until(lambda d: len(self.game.received) > before)
        WebDriverWait(self.driver, WAIT).until(
            lambda d: d.find_elements(By.ID, "back"))
        arrived = urllib.parse.urlsplit(self.game.received[before])
        self.assertEqual(arrived.path, "/velotrix-signin")
        fields = urllib.parse.parse_qs(arrived.query)
        self.assertEqual(fields["state"], [state])
        self.assertEqual(len(fields["code"]), 1)
        return fields["code"][0]

    def exchange(self, code, verifier, redirect):
        return self.server.post("/idp/token", {
            "grant_type": "authorization_code", "code": code, "redirect_uri": redirect,
            "client_id": "velotrix", "code_verifier": verifier})

    def test_register_wrong_password_sign_in_and_the_code_exchange(self):
        # Register: the browser goes back to the game's loopback port with a code.
        verifier, state, redirect = self.open_sign_in()
        self.assertIn("Sign in", self.driver.title)
        self.submit("lina", "long enough", "register")
        code = self.redirected_code(state, 0)
        status, answer = self.exchange(code, verifier, redirect)
        self.assertEqual(status, 200, answer)
        self.assertEqual(answer["token_type"], "Bearer")
        me = self.server.get_json("/idp/me?fields=id,name,picture", answer["access_token"])
        self.assertEqual(me["name"], "lina")
        self.assertTrue(me["id"])
        self.assertTrue(me["picture"]["data"]["url"])
        # The same code a second time is refused.
        status, answer = self.exchange(code, verifier, redirect)
        self.assertEqual((status, answer["error"]), (400, "invalid_grant"))

        # A wrong password keeps the player on the page with the reason.
        verifier, state, redirect = self.open_sign_in()
        self.submit("lina", "not the password", "signin")
        message = WebDriverWait(self.driver, WAIT).until(
            lambda d: d.find_elements(By.ID, "message"))
        self.assertIn("Wrong name or password", message[0].text)
        self.assertEqual(len(self.game.received), 1)
        self.assertTrue(self.driver.current_url.startswith(self.server.base))

        # Then the right one signs in; a code without the right verifier is refused, and
        # the refused attempt has used it up.
        self.submit("lina", "long enough", "signin")
        code = self.redirected_code(state, 1)
        status, answer = self.exchange(code, b64url(secrets.token_bytes(32)), redirect)
        self.assertEqual((status, answer["error"]), (400, "invalid_grant"))
        status, answer = self.exchange(code, verifier, redirect)
        self.assertEqual(status, 400)


# The system browser as the game calls it ("xdg-open URL"): signs in on the page with headless
# Chromium in the background, with the account named in the environment, and returns at once.
XDG_OPEN = r"""#!/usr/bin/python3
import os, subprocess, sys
if os.environ.get("VX_BROWSER_CHILD") != "1":
    env = dict(os.environ, VX_BROWSER_CHILD="1")
    subprocess.Popen([sys.executable, __file__] + sys.argv[1:], env=env, start_new_session=True,
                     stdout=open(os.environ["VX_BROWSER_LOG"], "a"), stderr=subprocess.STDOUT)
    sys.exit(0)
sys.path.insert(0, os.environ["VX_TEST_DIR"])
import browser_signin_test as t
driver, profile = t.chromium()
try:
    driver.get(sys.argv[1])
    driver.find_element(t.By.ID, "name").send_keys(os.environ["VX_ACCOUNT"])
    driver.find_element(t.By.ID, "password").send_keys("long enough")
    driver.find_element(t.By.ID, os.environ["VX_ACTION"]).click()
    t.WebDriverWait(driver, t.WAIT).until(lambda d: d.find_elements(t.By.ID, "message"))
    print("signed in:", driver.find_element(t.By.ID, "message").text)
finally:
    driver.quit()
"""


@unittest.skipUnless(GAME or "--game" in sys.argv, "the game program was not given")
class GameSignsInThroughTheBrowser(unittest.TestCase):
    def setUp(self):
        self.server = Server(SERVER)
        self.dir = tempfile.mkdtemp(prefix="velotrix-game-")
        bin_dir = os.path.join(self.dir, "bin")
        os.makedirs(bin_dir)
        opener = os.path.join(bin_dir, "xdg-open")
        with open(opener, "w") as f:
            f.write(XDG_OPEN)
        os.chmod(opener, 0o755)
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""),
                        VX_TEST_DIR=os.path.dirname(os.path.abspath(__file__)),
                        VX_BROWSER_LOG=os.path.join(self.dir, "browser.log"),
                        VX_ACCOUNT="nadia")

    def tearDown(self):
        self.server.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def play(self, device, action, uid):
        """One device: start, log in through the browser, then the personal centre shows the
        account's player."""
        script = os.path.join(self.dir, device + ".txt")
        with open(script, "w") as f:
            f.write("until LoadingText inactive 60\n"
                    "until FacebookBtn active 60\n"
                    "click FacebookBtn\n"
                    "until FacebookBtn inactive 120\n"
                    "wait 1\n"
                    "click PersonalBtn\n"
                    "wait 1\n"
                    "screenshot " + os.path.join(self.dir, device + ".png") + "\n"
                    "expect UICanvas/PersonalCenterPanel/Card/Name text Name:nadia\n"
                    "expect UICanvas/PersonalCenterPanel/Card/ID text Account:%d\n" % uid)
        env = dict(self.env, VX_ACTION=action)
        run = subprocess.run(
            [GAME, "--headless", "--script", script, "--server", self.server.base,
             "--data-dir", os.path.join(self.dir, device)],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240)
        output = run.stdout.decode(errors="replace")
        log = ""
        if os.path.exists(env["VX_BROWSER_LOG"]):
            with open(env["VX_BROWSER_LOG"]) as f:
                log = f.read()
        self.assertEqual(run.returncode, 0, output + "\nbrowser:\n" + log)

    def test_a_guest_signs_in_and_keeps_the_player_on_a_second_device(self):
        self.play("first", "register", 1)
        # The second device starts as a guest of its own (player 2) and continues player 1.
        self.play("second", "signin", 1)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--game")
    args, rest = parser.parse_known_args()
    SERVER = args.server
    GAME = args.game
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
