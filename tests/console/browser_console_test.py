#!/usr/bin/env python3
"""The operator console in a real headless Chromium, driven through Selenium.

Starts velotrix-server with --console on free loopback ports and a fresh store, adds an
administrator with "velotrix-server admin operator add", puts a player with a pending cash-out
into the store, and checks: the operator signs in, finds the request in the review queue,
refuses it with a reason, and sees the player's balance restored on the player page; the
figures page draws its charts; the audit log shows the refusal.

Usage: browser_console_test.py --server PATH/velotrix-server [--screenshots DIR]
"""

import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "integration"))
from browser_support import WAIT, chromium, start_answering, stop  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

SERVER = None
SHOTS = None
UID = 4242
CASHOUT = 77


class Console:
    def __init__(self, binary):
        self.dir = tempfile.mkdtemp(prefix="velotrix-console-")
        self.store = os.path.join(self.dir, "server.sqlite")
        self.config = os.path.join(self.dir, "velotrix.toml")
        with open(self.config, "w") as f:
            f.write('[server]\nlog_level = "warn"\n[identity]\npbkdf2_iterations = 1000\n')
        common = ["--store", "sqlite:" + self.store, "--config", self.config]
        subprocess.run([binary, "admin", "operator", "add", "olga", "--role", "admin"] + common,
                       input=b"olga-password\n", check=True, stdout=subprocess.DEVNULL)
        self.seed()
        self.process, (self.port, self.console_port) = start_answering(
            lambda ports: subprocess.Popen(
                [binary, "--listen", "127.0.0.1:%d" % ports[0],
                 "--console", "127.0.0.1:%d" % ports[1]] + common,
                stdout=subprocess.DEVNULL),
            lambda ports: "http://127.0.0.1:%d/signin" % ports[1], ports=2, what="the console")
        self.base = "http://127.0.0.1:%d" % self.console_port
        # A few players' requests, so that the figures have something to count.
        for _ in range(5):
            urllib.request.urlopen("http://127.0.0.1:%d/healthz" % self.port, timeout=5).read()

    def seed(self):
        """A player who asked to cash out 20000 of 25000 gold (as the game's request leaves
        it: the gold debited through the ledger, the request under review)."""
        now = int(time.time())
        db = sqlite3.connect(self.store, timeout=30)
        with db:
            db.execute("INSERT INTO players (uid, created_at, gold, tp_id, tp_name, user_level) "
                       "VALUES (?, ?, 5000, 'acct-4242', 'Tester', 12)", (UID, now - 86400))
            db.execute("INSERT INTO devices (device_id, uid, first_seen, last_seen) "
                       "VALUES ('device-4242', ?, ?, ?)", (UID, now - 86400, now))
            db.execute("INSERT INTO ledger (uid, delta, balance, reason, note, time) "
                       "VALUES (?, 25000, 25000, 'level_up', '', ?)", (UID, now - 3600))
            db.execute("INSERT INTO ledger (uid, delta, balance, reason, note, request_id, time) "
                       "VALUES (?, -20000, 5000, 'exchange', 'PayPal $2', 'seed', ?)",
                       (UID, now - 60))
            db.execute("INSERT INTO cashout_requests (id, uid, platform_kind, card_id, item_id, "
                       "platform_name, icon, point, price, receive_account, status, reason, "
                       "created_at, day, reviewed_at, reviewer, request_id) VALUES (?, ?, 2, 12, "
                       "1202, 'PayPal', '', 20000, '$2', 'player@example.com', 0, '', ?, 0, 0, "
                       "'', 'seed')", (CASHOUT, UID, now - 60))
        db.close()

    def close(self):
        stop(self.process)
        shutil.rmtree(self.dir, ignore_errors=True)


class ConsoleInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.console = Console(SERVER)
        cls.driver, cls.profile = chromium()
        cls.driver.set_window_size(1280, 900)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)
        cls.console.close()

    def shot(self, name):
        if SHOTS:
            self.driver.save_screenshot(os.path.join(SHOTS, name + ".png"))

    def wait(self, condition):
        return WebDriverWait(self.driver, WAIT).until(condition)

    def test_an_operator_refuses_a_cash_out_and_watches_the_figures(self):
        d = self.driver
        d.get(self.console.base + "/queue?lang=en")
        self.wait(lambda d: d.find_elements(By.ID, "password"))
        self.shot("signin")
        d.find_element(By.ID, "name").send_keys("olga")
        d.find_element(By.ID, "password").send_keys("olga-password")
        d.find_element(By.ID, "signin").click()

        row = self.wait(lambda d: d.find_elements(By.ID, "cashout-%d" % CASHOUT))[0]
        self.assertIn("player@example.com", row.text)
        self.assertIn("$2", row.text)
        self.shot("queue")
        d.find_element(By.ID, "reason-%d" % CASHOUT).send_keys("The account does not exist")
        d.find_element(By.ID, "refuse-%d" % CASHOUT).click()
        notice = self.wait(lambda d: d.find_elements(By.ID, "notice"))[0]
        self.assertIn("refused", notice.text)
        self.assertFalse(d.find_elements(By.ID, "cashout-%d" % CASHOUT))

        # The player, found by the device id: the gold is back, the refund in the ledger.
        d.get(self.console.base + "/search")
        d.find_element(By.ID, "q").send_keys("device-4242")
        d.find_element(By.ID, "search").click()
        balance = self.wait(lambda d: d.find_elements(By.ID, "balance"))[0]
        self.assertEqual(balance.text, "25000")
        ledger = d.find_element(By.ID, "ledger").text
        self.assertIn("exchange_refund", ledger)
        self.assertIn("The account does not exist", ledger)
        self.shot("player")

        # The figures page draws its charts from the counters, refreshing on its own.
        d.get(self.console.base + "/figures")
        self.wait(lambda d: int(d.find_element(By.ID, "chart-rps")
                                .get_attribute("data-points") or 0) >= 2)
        for chart in ("rps", "latency", "errors", "store_time"):
            svg = d.find_element(By.ID, "chart-" + chart)
            self.assertTrue(svg.find_elements(By.TAG_NAME, "polyline"), chart)
        self.assertTrue(d.find_elements(By.CSS_SELECTOR, "#codes tbody tr"))
        self.shot("figures")

        d.get(self.console.base + "/audit")
        audit = d.find_element(By.ID, "audit").text
        self.assertIn("refuse", audit)
        self.assertIn("cashout %d" % CASHOUT, audit)
        self.assertIn("olga", audit)
        self.shot("audit")

        d.get(self.console.base + "/queue?state=all&lang=zh")
        self.wait(lambda d: "提现审核" in d.title)
        self.shot("queue-zh")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--screenshots")
    args, rest = parser.parse_known_args()
    SERVER = args.server
    SHOTS = args.screenshots
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
