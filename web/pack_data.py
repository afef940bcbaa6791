#!/usr/bin/python3
"""Packs the page's data folder (make web): the desktop build's pictures and sounds, the texts
and the fonts, made smaller for the download.

- pictures: quantised to a palette by pngquant (the generated art keeps its look; files it
  cannot keep within the quality range stay as they are);
- sounds: WAV to Ogg Vorbis by oggenc at a low quality (short synthesised effects, mono);
- fonts: DejaVu Sans and its bold face cut to the Latin, Greek and Cyrillic letters, the common
  symbols and every character the game's texts use; WenQuanYi Micro Hei cut to the same plus
  the 3755 common Chinese characters (GB 2312 level 1, for names players type) and every
  character of the localisation tables and of the texts the server sends.

Runs with Debian's Python (/usr/bin/python3), which has fontTools (python3-fonttools).
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys

from fontTools import subset

DEJAVU = "/usr/share/fonts/truetype/dejavu"
WQY = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

# Letters and symbols kept in every font besides the texts' own characters.
COMMON = [(0x20, 0x7E), (0xA0, 0x24F), (0x2000, 0x206F), (0x20A0, 0x20CF), (0x2100, 0x215F),
          (0x2190, 0x21FF), (0x2200, 0x22FF), (0x25A0, 0x25FF), (0x2600, 0x26FF)]
LATIN = COMMON + [(0x370, 0x3FF), (0x400, 0x4FF)]
CHINESE = COMMON + [(0x3000, 0x303F), (0xFF00, 0xFFEF)]


def fail(message):
    print("pack_data: " + message, file=sys.stderr)
    sys.exit(1)


def text_characters(root):
    """Every character of the localisation tables and of the game's and server's sources (the
    server's texts reach the player in its answers)."""
    chars = set()
    folders = [("assets/localization", (".json",)),
               ("game", (".cpp", ".h")), ("protocol", (".cpp", ".h")), ("server", (".cpp", ".h"))]
    for folder, exts in folders:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if name.endswith(exts):
                    with open(os.path.join(dirpath, name), encoding="utf-8",
                              errors="ignore") as f:
                        chars.update(f.read())
    return {ord(c) for c in chars if ord(c) >= 0x20}


def common_chinese():
    """GB 2312 level 1: the 3755 most used Chinese characters."""
    out = set()
    for hi in range(0xB0, 0xD8):
        for lo in range(0xA1, 0xFF):
            try:
                out.add(ord(bytes([hi, lo]).decode("gb2312")))
            except UnicodeDecodeError:
                pass
    return out


def cut_font(source, target, codepoints, font_number=0):
    options = subset.Options()
    options.font_number = font_number
    options.notdef_outline = True
    options.name_IDs = ["*"]
    options.drop_tables += ["FFTM"]
    font = subset.load_font(source, options)
    sub = subset.Subsetter(options)
    sub.populate(unicodes=sorted(codepoints))
    sub.subset(font)
    subset.save_font(font, target, options)


def ranges(spans):
    return {c for lo, hi in spans for c in range(lo, hi + 1)}


def run(cmd):
    r = subprocess.run(cmd, capture_output=True, text=True)
    # pngquant: 98 = larger than the original, 99 = below the quality range; the original stays.
    if r.returncode != 0 and not (cmd[0] == "pngquant" and r.returncode in (98, 99)):
        fail("%s failed (%d): %s" % (" ".join(cmd), r.returncode, r.stderr.strip()))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", required=True, help="the desktop build's generated assets")
    ap.add_argument("--root", required=True, help="the source tree")
    ap.add_argument("--out", required=True, help="the data folder to write (replaced)")
    ap.add_argument("--jobs", type=int, default=4)
    args = ap.parse_args()
    for tool in ("pngquant", "oggenc"):
        if shutil.which(tool) is None:
            fail("%s is missing: run scripts/setup-web" % tool)

    out = args.out
    shutil.rmtree(out, ignore_errors=True)
    assets = os.path.join(out, "assets")
    shutil.copytree(args.assets, assets, ignore=shutil.ignore_patterns("*.stamp"))
    shutil.copytree(os.path.join(args.root, "assets", "localization"),
                    os.path.join(out, "localization"))

    jobs = []
    for dirpath, _, files in os.walk(assets):
        for name in files:
            path = os.path.join(dirpath, name)
            if name.endswith(".png"):
                jobs.append(["pngquant", "--force", "--ext", ".png", "--quality", "70-95",
                             "--speed", "3", "--skip-if-larger", "--strip", path])
            elif name.endswith(".wav"):
                jobs.append(["oggenc", "-Q", "-q", "1", "-o", path[:-4] + ".ogg", path])
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        list(pool.map(run, jobs))
    for dirpath, _, files in os.walk(assets):
        for name in files:
            if name.endswith(".wav"):
                os.remove(os.path.join(dirpath, name))

    fonts = os.path.join(out, "fonts")
    os.makedirs(fonts)
    texts = text_characters(args.root)
    cut_font(os.path.join(DEJAVU, "DejaVuSans.ttf"), os.path.join(fonts, "DejaVuSans.ttf"),
             ranges(LATIN) | texts)
    cut_font(os.path.join(DEJAVU, "DejaVuSans-Bold.ttf"),
             os.path.join(fonts, "DejaVuSans-Bold.ttf"), ranges(LATIN) | texts)
    cut_font(WQY, os.path.join(fonts, "wqy-microhei.ttf"),
             ranges(CHINESE) | texts | common_chinese())


if __name__ == "__main__":
    main()
