"""The list of every picture the generators make, with what the engineers
need to use it (size, world size, pivot, animation frames)."""

import os
import shutil
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor

PPU = 64  # canvas pixels per world unit


class Entry:
    def __init__(self, rel, svg, w, h, section, use, world=None, ppu=PPU, pivot=None,
                 border=None, anim=None):
        self.rel = rel              # path under assets/, with .png
        self.svg = svg              # SVG text
        self.w, self.h = w, h
        self.section = section      # heading in ART.md
        self.use = use              # what it is for
        self.ppu = ppu
        self.world = world          # (w, h) in world units, or None for UI pictures
        self.pivot = pivot          # (x, y) 0..1 from the bottom-left, None = centre
        self.border = border        # nine-slice (left, bottom, right, top) in px
        self.anim = anim            # text: which named animation uses it


class Registry:
    def __init__(self):
        self.entries = []
        self.groups = []            # (section, frames-note) for frame sets

    def add(self, rel, svg, w, h, section, use, **kw):
        if not rel.endswith(".png"):
            rel += ".png"
        text = svg.text() if hasattr(svg, "text") else svg
        e = Entry(rel, text, w, h, section, use, **kw)
        if e.world is None and section not in ("UI", "Icons"):
            e.world = (round(w / e.ppu, 3), round(h / e.ppu, 3))
        self.entries.append(e)
        return e

    def render(self, assets_dir, only=None, jobs=8):
        todo = [e for e in self.entries if only is None or any(e.rel.startswith(o) for o in only)]
        tmp = tempfile.mkdtemp(prefix="bwart_")
        quant = shutil.which("pngquant")

        def one(i_e):
            i, e = i_e
            out = os.path.join(assets_dir, e.rel)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            src = os.path.join(tmp, "%d.svg" % i)
            with open(src, "w", encoding="utf-8") as fh:
                fh.write(e.svg)
            subprocess.run(["rsvg-convert", "-w", str(e.w), "-h", str(e.h), "-o", out, src], check=True)
            os.remove(src)
            if quant:
                # palette PNGs are a third of the size; a picture that would
                # lose too much is kept as it is (pngquant exits 99)
                subprocess.run([quant, "--quality=70-98", "--speed", "1", "--strip", "--force", "--skip-if-larger",
                                "--output", out, out], check=False)
            return out

        with ThreadPoolExecutor(max_workers=jobs) as ex:
            outs = list(ex.map(one, enumerate(todo)))
        os.rmdir(tmp)
        return outs
