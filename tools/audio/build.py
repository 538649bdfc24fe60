#!/usr/bin/env python3
"""Synthesises the game's sounds and music from code.

    python3 tools/audio/build.py            # every clip and both loops
    python3 tools/audio/build.py --sfx      # the sound effects only

Sound effects: assets/sounds/<name>.wav, 22050 Hz mono 16-bit.
Music: assets/music/main.ogg and fight.ogg, encoded with oggenc
(vorbis-tools)."""

import argparse
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import synth  # noqa: E402
import sfx  # noqa: E402
import music  # noqa: E402

ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))


def trim_tail(x, floor=0.003):
    """Drop the reverb's inaudible end."""
    end = len(x)
    while end > 1 and abs(x[end - 1]) < floor:
        end -= 1
    return x[:min(len(x), end + int(0.02 * synth.RATE))]


def make_clip(name):
    fn = getattr(sfx, name)
    x = synth.normalize(fn(), sfx.LEVEL.get(name, 0.85))
    x = synth.fade(trim_tail(x), 0.002, 0.02)
    out = os.path.join(ASSETS, "sounds", name + ".wav")
    synth.write_wav(out, x)
    return out


def make_track(name):
    x = {"main": music.main_theme, "fight": music.fight_theme}[name]()
    out = os.path.join(ASSETS, "music", name + ".ogg")
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, name + ".wav")
        synth.write_wav(wav, x)
        subprocess.run(["oggenc", "-Q", "-q", "2", "-o", out, wav], check=True)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sfx", action="store_true")
    ap.add_argument("--music", action="store_true")
    a = ap.parse_args()
    os.makedirs(os.path.join(ASSETS, "sounds"), exist_ok=True)
    os.makedirs(os.path.join(ASSETS, "music"), exist_ok=True)
    jobs = []
    with ProcessPoolExecutor(max_workers=6) as ex:
        if not a.music:
            jobs += [ex.submit(make_clip, fn.__name__) for fn in sfx.CLIPS]
        if not a.sfx:
            jobs += [ex.submit(make_track, n) for n in ("main", "fight")]
        for j in jobs:
            p = j.result()
            print("%-40s %7.1f KiB" % (os.path.relpath(p, ASSETS), os.path.getsize(p) / 1024))


if __name__ == "__main__":
    main()
