"""What the browser tests share: free loopback ports, a velotrix-server started until it
answers and stopped again, and headless Chromium with a fresh profile."""

import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

WAIT = 30  # seconds a condition may take on a slow machine
STARTS = 5  # starts tried when another program takes a port first


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_answering(start, probe, ports=1, what="the server"):
    """Runs start(ports) for `ports` free loopback ports (it returns the process) and waits
    until the URL probe(ports) answers. A free port can be taken by another program before
    the process listens on it: a process that ends before answering is started again on other
    ports. Returns (process, ports)."""
    for _ in range(STARTS):
        chosen = [free_port() for _ in range(ports)]
        process = start(chosen)
        deadline = time.monotonic() + WAIT
        while process.poll() is None:
            try:
                urllib.request.urlopen(probe(chosen), timeout=2).read()
                # The answer came from this process only if it still runs (a process that
                # lost its port ends soon after starting).
                time.sleep(0.2)
                if process.poll() is None:
                    return process, chosen
            except (urllib.error.URLError, OSError):
                if time.monotonic() > deadline:
                    stop(process)
                    raise RuntimeError(what + " did not answer in %d s" % WAIT)
                time.sleep(0.05)
    raise RuntimeError(what + " did not start")


def stop(process):
    process.terminate()
    try:
        process.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def chromium():
    """Headless Chromium through chromedriver; returns (driver, profile folder)."""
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
