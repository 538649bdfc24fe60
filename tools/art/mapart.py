"""The battle ground: a seamless tile of dark stone and moss, and a few
loose details a scene may scatter on top."""

import math
import random

from svgkit import (Svg, g, circle, ellipse, rect, path, poly_d, smooth_d, blob, brush, mix, lighten, darken, GROUND,
                    STONE, MOSS, MOON)

MAP = "Map"


def noise_layer(s, freq, octaves, seed, matrix, size):
    """Tileable noise (stitched at the picture's edges)."""
    fid = s.uid("nz")
    s.defs.append(
        '<filter id="%s" x="0" y="0" width="100%%" height="100%%" filterUnits="userSpaceOnUse">'
        '<feTurbulence type="fractalNoise" baseFrequency="%s" numOctaves="%d" seed="%d" stitchTiles="stitch"/>'
        '<feColorMatrix type="matrix" values="%s"/></filter>' % (fid, freq, octaves, seed, matrix))
    return rect(0, 0, size, size, 0, fill="#000", filter="url(#%s)" % fid)


def wrapped(size, x, y, r, draw):
    """Draw a detail, repeated across the edges it overlaps, so the tile stays seamless."""
    out = []
    for dx in (-size, 0, size):
        for dy in (-size, 0, size):
            if -r <= x + dx <= size + r and -r <= y + dy <= size + r:
                out.append(draw(x + dx, y + dy))
    return "".join(out)


def ground(size, units, seed=7):
    s = Svg(size, size)
    k = size / units / 64.0  # picture pixels per canvas pixel of the world
    rng = random.Random(seed)
    s.add(rect(0, 0, size, size, 0, fill=GROUND))
    # broad soft patches of moss, stone and shadow; each is drawn again
    # across the edges it crosses, so the tile joins itself without a seam
    u = size / units  # picture pixels per world unit
    patches = []
    for n, col, op, r0, r1 in ((30, MOSS, 0.26, 1.5, 4.0), (36, STONE, 0.5, 1.2, 3.2), (34, "#141c18", 0.6, 1.0, 3.0),
                               (10, "#4c6a44", 0.18, 0.6, 1.6)):
        soft = s.radial([(0, col, op), (0.55, col, op * 0.7), (1, col, 0)])
        for i in range(n):
            x, y = rng.uniform(0, size), rng.uniform(0, size)
            r = rng.uniform(r0, r1) * u
            sq = rng.uniform(0.6, 1.0)
            patches.append(wrapped(size, x, y, r * 1.2, lambda x_, y_, r_=r, sq_=sq, f_=soft: ellipse(
                x_, y_, r_, r_ * sq_, fill=f_)))
    s.add(g(patches))
    grit = []
    for i in range(int(2600 * (size / 1024.0) ** 2 * (40.0 / units) ** 0.0)):
        x, y = rng.uniform(0, size), rng.uniform(0, size)
        r = rng.uniform(0.6, 1.8) * k * 2
        col = "#0e1512" if rng.random() < 0.6 else "#53635a"
        grit.append(circle(x, y, r, fill=col, opacity=0.35))
    s.add(g(grit))
    # flagstones: worn slabs in a few clusters
    for cl in range(6):
        cx, cy = rng.uniform(0, size), rng.uniform(0, size)
        for i in range(rng.randint(4, 8)):
            x = cx + rng.uniform(-2.5, 2.5) * u
            y = cy + rng.uniform(-2.5, 2.5) * u
            r = rng.uniform(0.5, 1.1) * u
            sd = rng.randint(0, 9999)
            col = mix(STONE, "#3a4a40", rng.random())

            def slab(x_, y_, r_=r, sd_=sd, col_=col):
                d = blob(x_, y_, r_, 6, 0.22, random.Random(sd_), sx=1.25, sy=0.85, rot=random.Random(sd_).random())
                return (path(d, fill=col_, stroke="#141c18", stroke_width=0.06 * u, opacity=0.75)
                        + path(d, fill="none", stroke=MOON, stroke_width=0.03 * u, opacity=0.1,
                               transform="translate(%.1f %.1f)" % (-0.03 * u, -0.03 * u)))
            s.add(wrapped(size, x, y, r * 1.4, slab))
    # cracks
    for i in range(14):
        x, y = rng.uniform(0, size), rng.uniform(0, size)
        pts = [(x, y)]
        a = rng.uniform(0, 6.28)
        for j in range(5):
            a += rng.uniform(-0.7, 0.7)
            x += math.cos(a) * 22 * k
            y += math.sin(a) * 22 * k
            pts.append((x, y))
        d0 = pts[0]

        def crack(x_, y_, pts_=pts, d0_=d0):
            sh = [(px - d0_[0] + x_, py - d0_[1] + y_) for px, py in pts_]
            return path(poly_d(sh, close=False), fill="none", stroke="#121a16", stroke_width=2 * k, opacity=0.7)
        s.add(wrapped(size, d0[0], d0[1], 130 * k, crack))
    # moss clumps and grass tufts
    for i in range(36):
        x, y = rng.uniform(0, size), rng.uniform(0, size)
        r = rng.uniform(8, 22) * k
        sd = rng.randint(0, 9999)
        col = mix(MOSS, "#56773f", rng.random() * 0.6)

        def moss(x_, y_, r_=r, sd_=sd, col_=col):
            return path(blob(x_, y_, r_, 7, 0.35, random.Random(sd_), sy=0.7), fill=col_, opacity=0.5)
        s.add(wrapped(size, x, y, r * 1.5, moss))
    for i in range(30):
        x, y = rng.uniform(0, size), rng.uniform(0, size)
        sd = rng.randint(0, 9999)

        def tuft(x_, y_, sd_=sd):
            r2 = random.Random(sd_)
            out = []
            for j in range(5):
                a = -90 + r2.uniform(-40, 40)
                ln = r2.uniform(8, 16) * k
                tip = (x_ + math.cos(math.radians(a)) * ln, y_ + math.sin(math.radians(a)) * ln)
                out.append(brush([(x_ + r2.uniform(-3, 3) * k, y_), tip], 2.6 * k, 0.4, taper=False,
                                 fill=mix("#4f7040", "#7a9a5a", r2.random())))
            return "".join(out)
        s.add(wrapped(size, x, y, 20 * k, tuft))
    # pebbles and tiny pale flowers under the moon
    for i in range(120):
        x, y = rng.uniform(0, size), rng.uniform(0, size)
        r = rng.uniform(2, 5) * k
        col = mix("#3c4a42", "#5a6a60", rng.random())
        s.add(wrapped(size, x, y, r * 2, lambda x_, y_, r_=r, c_=col: ellipse(x_, y_, r_, r_ * 0.7, fill=c_)))
    for i in range(24):
        x, y = rng.uniform(0, size), rng.uniform(0, size)
        col = rng.choice(["#cfd8e8", "#b8a8e0", "#e8d8a8"])
        s.add(wrapped(size, x, y, 8 * k, lambda x_, y_, c_=col: "".join(
            circle(x_ + math.cos(a) * 2.2 * k, y_ + math.sin(a) * 2.2 * k, 1.6 * k, fill=c_, opacity=0.8)
            for a in (0, 1.26, 2.51, 3.77, 5.03)) + circle(x_, y_, 1.1 * k, fill="#f0e070")))
    return s


def deco(kind, seed):
    rng = random.Random(seed)
    if kind == "rock":
        s = Svg(96, 96)
        s.add(ellipse(48, 74, 36, 9, fill="#000", opacity=0.35))
        d = blob(48, 54, 30, 7, 0.2, rng, sx=1.1, sy=0.75)
        s.add(path(d, fill=s.linear([(0, "#56665c"), (1, "#25302a")]), stroke="#141b17", stroke_width=2.5))
        s.add(path(blob(40, 46, 12, 6, 0.3, rng, sy=0.5), fill=MOSS, opacity=0.9))
        s.add(path("M38 60 l8 -6 l6 8", fill="none", stroke="#141b17", stroke_width=1.6))
        return s
    if kind == "stump":
        s = Svg(96, 96)
        s.add(ellipse(48, 76, 30, 8, fill="#000", opacity=0.35))
        s.add(path("M24 74 L28 40 L68 40 L72 74 Z", fill="#3a2e24", stroke="#1a140f", stroke_width=2.5))
        s.add(ellipse(48, 40, 20, 7, fill="#6a5236", stroke="#1a140f", stroke_width=2))
        s.add(ellipse(48, 40, 12, 4, fill="none", stroke="#3a2e24", stroke_width=1.5))
        s.add(path(blob(34, 66, 10, 6, 0.3, rng, sy=0.6), fill=MOSS))
        return s
    if kind == "bones":
        s = Svg(64, 64)
        bone = "#bdb6a2"
        s.add(ellipse(32, 44, 24, 6, fill="#000", opacity=0.3))
        s.add(path("M14 40 L48 30", stroke=bone, stroke_width=4, stroke_linecap="round"))
        s.add(path("M20 28 L44 44", stroke=bone, stroke_width=3.5, stroke_linecap="round"))
        s.add(circle(46, 36, 8, fill=bone))
        s.add(circle(43, 35, 2, fill="#1e2a24"))
        s.add(circle(49, 35, 2, fill="#1e2a24"))
        return s
    if kind == "lantern":
        s = Svg(64, 128)
        s.add(ellipse(32, 118, 18, 5, fill="#000", opacity=0.4))
        s.add(circle(32, 40, 28, fill=s.radial([(0, "#ffd27a", 0.45), (1, "#ffd27a", 0)])))
        s.add(rect(26, 60, 12, 58, 2, fill="#4a5048", stroke="#1a1e1a", stroke_width=2))
        s.add(rect(18, 30, 28, 26, 3, fill="#5a6058", stroke="#1a1e1a", stroke_width=2))
        s.add(rect(24, 35, 16, 16, 2, fill="#ffd27a"))
        s.add(path("M12 32 L32 16 L52 32 Z", fill="#3a403a", stroke="#1a1e1a", stroke_width=2))
        return s
    raise KeyError(kind)


def build(reg):
    reg.add("sprites/map/ground", ground(1024, 40.0), 1024, 1024, MAP,
            "one ground tile, seamless on every edge, stretched over 40 x 40 units (MapWeith x MapHeigh)",
            ppu=25.6, world=(40, 40))
    reg.add("sprites/map/ground_fine", ground(512, 8.0, seed=7), 512, 512, MAP,
            "the same ground at full sharpness for 8 x 8 units, seamless: repeat 5 x 5 inside a 40-unit tile where "
            "the renderer can repeat a texture", world=(8, 8))
    for kind, n in (("rock", 3), ("stump", 1), ("bones", 2), ("lantern", 1)):
        for i in range(n):
            sz = {"rock": (96, 96), "stump": (96, 96), "bones": (64, 64), "lantern": (64, 128)}[kind]
            reg.add("sprites/map/deco_%s_%d" % (kind, i), deco(kind, 10 + i), sz[0], sz[1], MAP,
                    "loose ground detail to scatter (no collision)")
