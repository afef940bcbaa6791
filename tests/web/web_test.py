#!/usr/bin/python3
"""The browser build in headless Chromium against a real local server (make test-web).

The page is served by velotrix-server --web; the automation driver's script runs inside the
page (?script=...): the page loads, reaches the main screen, buys two cars, merges them and
claims the level-up. Then: the page's screenshot against the desktop program's one of the same
moment (loosely), the server's record of the player, and a reload that keeps the player.

Runs with Debian's Python (/usr/bin/python3), which sees python3-selenium.
"""
import argparse
import base64
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput

PLAY = """\
until Canvas/LoadingText inactive 60
until BuyBtn active 20
wait 1
click BuyBtn
wait 0.5
click BuyBtn
wait 0.5
drag space1 space0
until MergeUpgradePanel active 10
# The panel pops in and the tutorial points at its button first.
wait 1.5
click ReceiveButton
until MergeUpgradePanel inactive 10
wait 1
expect MainGoldsText text 50
expect ParkingManager/ParkingSpaces/space0/2/TextBg/Text text 2
expect ParkingManager/ParkingSpaces/space1/1 active false
# The advert manager's networks are in: the banner shows again after the level-up.
expect BannerLayer text "Turbo Garage: tap to play"
screenshot {shot}
"""

# After a reload: the same player, its merged car back from the server.
RELOAD = """\
until Canvas/LoadingText inactive 60
until BuyBtn active 20
wait 1
expect MainGoldsText text 50
expect ParkingManager/ParkingSpaces/space0/2/TextBg/Text text 2
"""


def fail(message):
    print("web_test: FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def read_png(data):
    """Width, height and RGBA rows of an 8-bit RGB or RGBA, non-interlaced PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 4
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("unsupported PNG layout")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def grid(png, cols=18, rows=32):
    """Mean RGB of each cell of a cols x rows grid over the picture."""
    w, h, ch, lines = png
    out = []
    for gy in range(rows):
        for gx in range(cols):
            total, n = [0, 0, 0], 0
            for y in range(gy * h // rows, (gy + 1) * h // rows, 3):
                line = lines[y]
                for x in range(gx * w // cols, (gx + 1) * w // cols, 3):
                    for k in range(3):
                        total[k] += line[x * ch + k]
                    n += 1
            out.append([t / max(n, 1) for t in total])
    return out


def mean_at(png, x0, y0, x1, y1):
    w, h, ch, lines = png
    total, n = [0, 0, 0], 0
    for y in range(int(y0 * h), int(y1 * h)):
        for x in range(int(x0 * w), int(x1 * w)):
            for k in range(3):
                total[k] += lines[y][x * ch + k]
            n += 1
    return [t / max(n, 1) for t in total]


def start_server(exe, folder, store):
    proc = subprocess.Popen([exe, "--listen", "127.0.0.1:0", "--web", folder, "--store",
                             "sqlite:" + store], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        m = re.match(r"listening on ([\d.]+):(\d+)", line)
        if m:
            return proc, "http://%s:%s" % (m.group(1), m.group(2))
    proc.kill()
    fail("velotrix-server did not start")


def browser(profile):
    o = webdriver.ChromeOptions()
    o.binary_location = "/usr/bin/chromium"
    for a in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--disable-quic",
              "--no-proxy-server", "--window-size=540,1000", "--user-data-dir=" + profile]:
        o.add_argument(a)
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)


def run_script(driver, url, log, timeout=300):
    """Loads the page with a script; returns the script's result and the page's console."""
    driver.get(url)
    deadline = time.monotonic() + timeout
    result = None
    lines = []
    while time.monotonic() < deadline:
        lines += [e["message"] for e in driver.get_log("browser")]
        result = driver.execute_script("return window.Module && Module.vxScriptResult")
        if result is not None:
            break
        if any("Uncaught" in line for line in lines):
            break  # the program stopped with an error: no result will come
        time.sleep(0.5)
    lines += [e["message"] for e in driver.get_log("browser")]
    with open(log, "a") as f:
        f.write("\n".join(lines) + "\n")
    errors = [line for line in lines if "Uncaught" in line]
    if errors:
        fail("the page stopped with an error: %s; console in %s" % (errors[0], log))
    return result, "\n".join(lines)


def page_file(driver, name):
    b64 = driver.execute_script(
        "var d = Module.FS.readFile(arguments[0]); var s = '';"
        "for (var i = 0; i < d.length; i += 8192)"
        "  s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));"
        "return btoa(s);", name)
    return base64.b64decode(b64)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server", required=True, help="the velotrix-server program")
    ap.add_argument("--page", required=True, help="the built page folder (make web)")
    ap.add_argument("--game", help="the desktop velotrix program, for the screenshot comparison")
    ap.add_argument("--out", required=True, help="a folder under --page for scripts and shots")
    args = ap.parse_args()

    out = os.path.abspath(args.out)
    page = os.path.abspath(args.page)
    if not out.startswith(page + os.sep):
        fail("--out must lie inside --page (the page fetches its script from there)")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    rel = os.path.relpath(out, page)
    work = tempfile.mkdtemp(prefix="velotrix-web-test-")
    store = os.path.join(work, "server.sqlite")
    log = os.path.join(out, "console.log")
    with open(os.path.join(out, "play.txt"), "w") as f:
        f.write(PLAY.format(shot="/claimed.png"))
    with open(os.path.join(out, "reload.txt"), "w") as f:
        f.write(RELOAD)

    server, base = start_server(args.server, page, store)
    driver = None
    try:
        driver = browser(os.path.join(work, "profile"))
        rc, console = run_script(driver, "%s/?script=%s/play.txt&seed=1" % (base, rel), log)
        if rc != 0:
            fail("the script in the page ended with %r; console in %s" % (rc, log))
        # Sound waits for the player: suspended until the first tap, running after it.
        audio = "var c = Module.SDL2 && Module.SDL2.audioContext; return c ? c.state : null"
        state = driver.execute_script(audio)
        if state not in ("suspended", "running"):
            fail("the page has no audio context (%r)" % state)
        # A finger's tap on the canvas (phones send no mouse events for it), between two
        # parking spaces, where the game does nothing with it.
        canvas = driver.execute_script(
            "var r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width,"
            " r.height]")
        finger = PointerInput(interaction.POINTER_TOUCH, "finger")
        tap = ActionBuilder(driver, mouse=finger)
        tap.pointer_action.move_to_location(int(canvas[0] + canvas[2] * 0.352),
                                            int(canvas[1] + canvas[3] * 0.48))
        tap.pointer_action.pointer_down().pause(0.05).pointer_up()
        tap.perform()
        deadline = time.monotonic() + 30
        while driver.execute_script(audio) != "running" and time.monotonic() < deadline:
            time.sleep(0.2)
        if driver.execute_script(audio) != "running":
            fail("the audio context was %s before the first tap and is not running after it"
                 % state)
        print("web_test: audio %s before the first tap, running after it" % state)

        players = re.findall(r"player (\d+)", console)
        if not players:
            fail("the page never named its player; console in %s" % log)
        uid = players[-1]
        at = driver.execute_script("return Module.vxMainSceneAt")
        print("web_test: main scene %.0f ms after navigation" % at)

        shot = page_file(driver, "/claimed.png")
        with open(os.path.join(out, "claimed.png"), "wb") as f:
            f.write(shot)
        png = read_png(shot)
        # The gold bar's icon at the top (blue disc), the green buy button at the bottom.
        icon = mean_at(png, 0.5, 0.02, 0.55, 0.05)
        if not icon[2] > icon[0]:
            fail("no blue gold icon at the top of the screenshot: %s" % icon)
        buy = mean_at(png, 0.45, 0.8, 0.6, 0.83)
        if not buy[1] > buy[0]:
            fail("no green buy button at the bottom of the screenshot: %s" % buy)

        # The server holds the result: the level-up paid, the gold on the player's balance.
        shown = subprocess.run([args.server, "admin", "player", uid, "--store", "sqlite:" + store],
                               capture_output=True, text=True, timeout=60).stdout
        if "gold         50" not in shown or "level_up  (level 2)" not in shown:
            fail("the server's record of player %s:\n%s" % (uid, shown))

        # The desktop program's screenshot of the same moment, against the page's (loosely:
        # the mean colour of each cell of a coarse grid; animations move a little).
        if args.game:
            desk_shot = os.path.join(out, "desktop-claimed.png")
            with open(os.path.join(work, "desk.txt"), "w") as f:
                f.write(PLAY.format(shot=desk_shot))
            # The real window on a virtual display, the page's size; the display's libraries
            # keep memory until the exit, which the sanitizer build would report.
            env = dict(os.environ, SDL_AUDIODRIVER="dummy", ASAN_OPTIONS="detect_leaks=0")
            r = subprocess.run(["xvfb-run", "-a", args.game, "--window", "--software", "--set",
                                "window.width=%d" % png[0], "--set", "window.height=%d" % png[1],
                                "--script", os.path.join(work, "desk.txt"), "--server", base,
                                "--seed", "1", "--fast", "--data-dir",
                                os.path.join(work, "desk-data")], capture_output=True, text=True,
                               timeout=300, env=env)
            if r.returncode != 0:
                fail("the desktop program's run: %s%s" % (r.stdout, r.stderr))
            with open(desk_shot, "rb") as f:
                desk = read_png(f.read())
            a, b = grid(png), grid(desk)
            diff = sum(abs(x - y) for ca, cb in zip(a, b) for x, y in zip(ca, cb)) / (3 * len(a))
            print("web_test: mean difference to the desktop screenshot %.1f of 255" % diff)
            if diff > 24:
                fail("the page's screenshot differs from the desktop's by %.1f on average" % diff)

        # A reload keeps the player: the same device id from IndexedDB, the same board.
        rc, console = run_script(driver, "%s/?script=%s/reload.txt" % (base, rel), log)
        if rc != 0:
            fail("after the reload the script ended with %r; console in %s" % (rc, log))
        again = re.findall(r"player (\d+)", console)
        if not again or again[-1] != uid:
            fail("the reloaded page is player %s, not %s" % (again[-1] if again else "?", uid))
        print("web_test: passed (player %s kept across the reload)" % uid)
    finally:
        if driver is not None:
            driver.quit()
        server.terminate()
        server.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
