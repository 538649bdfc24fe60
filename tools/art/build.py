#!/usr/bin/env python3
"""Makes every picture of the game from code.

    python3 tools/art/build.py                 # all pictures, ART.md and sprites.json
    python3 tools/art/build.py --only sprites/fx
    python3 tools/art/build.py --sheet /tmp/sheets   # also contact sheets to look at

Needs rsvg-convert (librsvg2-bin); contact sheets need ImageMagick's montage."""

import argparse
import importlib
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from registry import Registry  # noqa: E402
import artdoc  # noqa: E402

MODULES = ["fx", "hero", "enemies", "pickups", "ui", "icons", "mapart"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets", default=os.path.normpath(os.path.join(HERE, "..", "..", "assets")))
    ap.add_argument("--only", action="append", help="path prefix under assets/ to render")
    ap.add_argument("--sheet", help="folder for contact sheets")
    ap.add_argument("--no-doc", action="store_true")
    ap.add_argument("--check", action="store_true",
                    help="only check that every picture the tables name exists, at its size")
    a = ap.parse_args()
    if a.check:
        sys.exit(check(a.assets))

    reg = Registry()
    for name in MODULES:
        if os.path.exists(os.path.join(HERE, name + ".py")):
            importlib.import_module(name).build(reg)
    seen = set()
    for e in reg.entries:
        if e.rel in seen:
            sys.exit("two pictures at " + e.rel)
        seen.add(e.rel)
    outs = reg.render(a.assets, a.only)
    print("rendered %d pictures" % len(outs))
    if not a.no_doc and not a.only:
        artdoc.write(reg, a.assets)
    if a.sheet:
        sheets(reg, a.assets, a.sheet, a.only)


def check(assets):
    """Every icon the tables name, and every listed picture, exists at its size."""
    import struct
    reg = Registry()
    for name in MODULES:
        importlib.import_module(name).build(reg)
    bad = 0
    for e in reg.entries:
        p = os.path.join(assets, e.rel)
        try:
            with open(p, "rb") as fh:
                head = fh.read(24)
            w, h = struct.unpack(">II", head[16:24])
            if head[:8] != b"\x89PNG\r\n\x1a\n" or (w, h) != (e.w, e.h):
                print("wrong picture: %s (%dx%d, want %dx%d)" % (e.rel, w, h, e.w, e.h))
                bad += 1
        except OSError:
            print("missing: " + e.rel)
            bad += 1
    print("%d pictures checked, %d faults" % (len(reg.entries), bad))
    return 1 if bad else 0


def sheets(reg, assets, out_dir, only):
    os.makedirs(out_dir, exist_ok=True)
    by = {}
    for e in reg.entries:
        if only and not any(e.rel.startswith(o) for o in only):
            continue
        key = os.path.dirname(e.rel).replace("/", "_")
        by.setdefault(key, []).append(e)
    for key, es in by.items():
        for part in range(0, len(es), 48):
            chunk = es[part:part + 48]
            files = [os.path.join(assets, e.rel) for e in chunk]
            out = os.path.join(out_dir, "%s_%d.png" % (key, part // 48))
            cmd = ["montage", "-background", "#1e2a24", "-fill", "#dddddd", "-pointsize", "10",
                   "-label", "%t", *files, "-tile", "8x", "-geometry", "128x128>+6+6", out]
            subprocess.run(cmd, check=True)
            print("sheet", out)


if __name__ == "__main__":
    main()
