#!/usr/bin/env python3
"""The server's sign-in page in a real headless Chromium, driven through Selenium.

Starts velotrix-server on a free loopback port with a fresh store, plays the game's side of
the browser sign-in (a loopback listener that receives the redirect, the PKCE verifier and
the code exchange) and checks: register, a wrong password, sign in, the redirect with the
code and the state, a code used twice, a code without the right verifier.

Usage: browser_signin_test.py --server PATH/velotrix-server
"""

import argparse
import base64
import hashlib
import http.server
import json
import os
import secrets
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

SERVER = None
WAIT = 30  # seconds a condition may take on a slow machine


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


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
        self.port = free_port()
        self.base = "http://127.0.0.1:%d" % self.port
        config = os.path.join(self.dir, "velotrix.toml")
        with open(config, "w") as f:
            f.write('[server]\npublic_base_url = "%s"\nlog_level = "warn"\n'
                    "[identity]\npbkdf2_iterations = 1000\n" % self.base)
        self.process = subprocess.Popen(
            [binary, "--listen", "127.0.0.1:%d" % self.port,
             "--store", "sqlite:" + os.path.join(self.dir, "server.sqlite"),
             "--config", config])
        deadline = time.monotonic() + WAIT
        while True:
            try:
                urllib.request.urlopen(self.base + "/healthz", timeout=2).read()
                return
            except (urllib.error.URLError, ConnectionError):
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("the server did not start")
                time.sleep(0.05)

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
        self.process.terminate()
        try:
            self.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


def chromium():
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-dev-shm-usage"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    profile = tempfile.mkdtemp(prefix="velotrix-chromium-")
    options.add_argument("--user-data-dir=" + profile)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or
                                              "/usr/bin/chromedriver"), options=options)
    return driver, profile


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


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    args, rest = parser.parse_known_args()
    SERVER = args.server
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
