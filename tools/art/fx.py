"""Skill effects, their super forms, status overlays and one-shot bursts.

Moving effects are drawn pointing along +x (their direction of flight);
area effects are round and centred."""

import math
import random

from svgkit import (Svg, g, circle, ellipse, rect, path, line, poly_d, smooth_d, blob, star_pts, arc_pt,
                    crescent_d, brush, curve_pts, stroke_d, mix, lighten, darken,
                    GOLD, GOLD_LIGHT, GOLD_DARK, ICE, FIRE, POISON, THUNDER, VOID, SWORD, WIND, SOUL,
                    INK, INK_MID, WHITE, HP, JADE_LIGHT)

FX = "Skill effects"
STATUS = "Status overlays and bursts"


def _edge_if(s, sup, radius=1.6, std=3.0):
    return s.edge(GOLD, radius, std) if sup else None


# ---------------------------------------------------------------- flying sword


def sword(sup):
    k = 1.35 if sup else 1.0
    w, h = int(96 * k), int(32 * k)
    s = Svg(w, h)
    cy = h / 2
    col = SWORD
    halo = s.radial([(0, col, 0.55), (1, col, 0)], r=0.5)
    parts = [ellipse(w * 0.55, cy, w * 0.47, h * 0.36, fill=halo)]
    # trail streaks behind the hilt
    for i, (dy, ln, op) in enumerate([(-0.16, 0.42, 0.5), (0.0, 0.55, 0.7), (0.16, 0.38, 0.45)]):
        y = cy + dy * h
        parts.append(brush([(w * 0.34, y), (w * 0.34 - w * ln * 0.5, y), (w * 0.02, y)],
                           h * 0.1, h * 0.01, taper=False, fill=lighten(col, 0.2), opacity=op))
    L0, L1 = w * 0.30, w * 0.97
    bw = h * 0.2
    blade = poly_d([(L0, cy - bw / 2), (L1 - h * 0.28, cy - bw / 2), (L1, cy), (L1 - h * 0.28, cy + bw / 2),
                    (L0, cy + bw / 2)])
    steel = s.linear([(0, WHITE), (0.5, "#c9d6ea"), (1, "#8894aa")], 0, 0, 0, 1)
    core = [path(blade, fill=steel, stroke="#5a6478", stroke_width=0.8),
            line(L0 + 2, cy, L1 - h * 0.3, cy, stroke=WHITE, stroke_width=1.0, opacity=0.9)]
    guard_col = GOLD if sup else "#6d7a8f"
    core.append(rect(L0 - h * 0.08, cy - h * 0.3, h * 0.16, h * 0.6, h * 0.06, fill=guard_col,
                     stroke=darken(guard_col, 0.4), stroke_width=0.8))
    core.append(rect(L0 - h * 0.62, cy - h * 0.09, h * 0.54, h * 0.18, h * 0.05, fill="#3b2a22"))
    core.append(circle(L0 - h * 0.68, cy, h * 0.11, fill=guard_col))
    tas = HP if not sup else GOLD_LIGHT
    parts.append(brush([(L0 - h * 0.7, cy), (L0 - h * 1.1, cy + h * 0.18), (L0 - h * 1.5, cy + h * 0.12)],
                       h * 0.12, h * 0.03, taper=False, fill=tas))
    parts.append(g(core, filter=_edge_if(s, sup, 1.4, 2.5)))
    s.add(g(parts))
    return s, w, h


# ---------------------------------------------------------------- ice arrow


def ice_arrow(sup):
    k = 1.35 if sup else 1.0
    w, h = int(96 * k), int(32 * k)
    s = Svg(w, h)
    cy = h / 2
    halo = s.radial([(0, ICE, 0.6), (1, ICE, 0)])
    parts = [ellipse(w * 0.6, cy, w * 0.42, h * 0.42, fill=halo)]
    ice = s.linear([(0, WHITE), (0.45, ICE), (1, darken(ICE, 0.35))], 0, 0, 0, 1)
    core = []
    # shaft
    core.append(rect(w * 0.12, cy - h * 0.06, w * 0.6, h * 0.12, h * 0.05, fill=ice))
    # head: a faceted crystal
    hx = w * 0.68
    core.append(path(poly_d([(hx, cy - h * 0.3), (w * 0.98, cy), (hx, cy + h * 0.3), (hx + w * 0.06, cy)]),
                     fill=ice, stroke=lighten(ICE, 0.5), stroke_width=0.8))
    core.append(path(poly_d([(hx + w * 0.06, cy), (w * 0.98, cy), (hx, cy - h * 0.3)]), fill=WHITE, opacity=0.55))
    # fletching shards
    for sgn in (-1, 1):
        core.append(path(poly_d([(w * 0.1, cy), (w * 0.24, cy), (w * 0.06, cy + sgn * h * 0.38)]),
                         fill=lighten(ICE, 0.2), stroke=WHITE, stroke_width=0.5, opacity=0.9))
    parts.append(g(core, filter=_edge_if(s, sup, 1.3, 2.5)))
    # frost sparkles
    rng = random.Random(7)
    for i in range(5):
        x = w * rng.uniform(0.15, 0.7)
        y = cy + h * rng.uniform(-0.38, 0.38)
        parts.append(path(poly_d(star_pts(x, y, h * 0.1, h * 0.025, 4)), fill=WHITE, opacity=0.8))
    s.add(g(parts))
    return s, w, h


def ice_tail(sup):
    k = 1.35 if sup else 1.0
    w, h = int(96 * k), int(24 * k)
    s = Svg(w, h)
    cy = h / 2
    grad = s.linear([(0, ICE, 0), (0.7, ICE, 0.55), (1, WHITE, 0.9)], 0, 0, 1, 0)
    parts = [path(poly_d([(0, cy), (w, cy - h * 0.32), (w, cy + h * 0.32)]), fill=grad, filter=s.blur(1.5))]
    if sup:
        gg = s.linear([(0, GOLD, 0), (1, GOLD_LIGHT, 0.8)], 0, 0, 1, 0)
        parts.append(path(poly_d([(w * 0.2, cy - h * 0.2), (w, cy - h * 0.42), (w, cy - h * 0.3)]), fill=gg))
        parts.append(path(poly_d([(w * 0.2, cy + h * 0.2), (w, cy + h * 0.42), (w, cy + h * 0.3)]), fill=gg))
    s.add(g(parts))
    return s, w, h


def frost_burst(sup, t, size=128):
    """Frost star bursting outward; t 0..1 through the burst."""
    s = Svg(size, size)
    c = size / 2
    r = size * (0.18 + 0.3 * t)
    op = 1.0 if t < 0.6 else max(0.0, 1 - (t - 0.6) / 0.4)
    glow = s.radial([(0, WHITE, 0.9), (0.4, ICE, 0.6), (1, ICE, 0)])
    parts = [circle(c, c, r * 1.25, fill=glow)]
    core = []
    for i in range(8):
        a = i * 45 + 22.5 * t
        p = arc_pt(c, c, r, a)
        q1 = arc_pt(c, c, r * 0.3, a - 12)
        q2 = arc_pt(c, c, r * 0.3, a + 12)
        core.append(path(poly_d([q1, p, q2, (c, c)]), fill=lighten(ICE, 0.3), stroke=WHITE, stroke_width=1))
    core.append(circle(c, c, r * 0.95, fill="none", stroke=WHITE, stroke_width=size * 0.02, opacity=0.8))
    parts.append(g(core, filter=_edge_if(s, sup, 1.5, 3)))
    s.add(g(parts, opacity=op))
    return s


# ---------------------------------------------------------------- palm wave


def palm_wave(sup):
    k = 1.3 if sup else 1.0
    w = h = int(96 * k)
    s = Svg(w, h)
    c = h / 2
    col = WIND
    parts = []
    halo = s.radial([(0, col, 0.45), (1, col, 0)])
    parts.append(ellipse(w * 0.55, c, w * 0.45, h * 0.45, fill=halo))
    # three crescents of wind ahead (toward +x)
    core = []
    for i, (r, wd, op) in enumerate([(0.42, 0.14, 0.95), (0.33, 0.11, 0.75), (0.24, 0.08, 0.55)]):
        core.append(path(crescent_d(w * 0.2, c, w * r + w * 0.18, -62, 62, w * wd), fill=lighten(col, 0.3 - i * 0.1),
                         opacity=op))
    # palm print: a translucent open hand pointing +x
    hand = []
    px, py = w * 0.36, c
    hand.append(ellipse(px, py, w * 0.13, h * 0.15, fill=col))
    fingers = [(-0.16, 0.16), (-0.055, 0.2), (0.055, 0.19), (0.15, 0.15)]
    for dy, ln in fingers:
        x0, y0 = px + w * 0.08, py + dy * h
        hand.append(path(stroke_d([(x0, y0), (x0 + w * ln * 0.5, y0 + dy * h * 0.15), (x0 + w * ln, y0 + dy * h * 0.25)],
                                  [w * 0.07, w * 0.065, w * 0.05]), fill=col))
    hand.append(path(stroke_d([(px - w * 0.02, py + h * 0.12), (px + w * 0.05, py + h * 0.24), (px + w * 0.12, py + h * 0.28)],
                              [w * 0.07, w * 0.06, w * 0.045]), fill=col))
    core.append(g(hand, opacity=0.8, filter=s.glow(2, 1.2)))
    # speed lines behind
    for dy in (-0.22, 0, 0.22):
        parts.append(brush([(w * 0.22, c + dy * h), (w * 0.1, c + dy * h), (0, c + dy * h)], h * 0.05, 0.5,
                           taper=False, fill=col, opacity=0.5))
    parts.append(g(core, filter=_edge_if(s, sup, 1.6, 3)))
    s.add(g(parts))
    return s, w, h


# ---------------------------------------------------------------- soul dart


def soul_dart(sup):
    w = h = 64 if sup else 48
    s = Svg(w, h)
    c = w / 2
    col = SOUL
    halo = s.radial([(0, col, 0.7), (0.6, "#9ab8ff", 0.35), (1, "#9ab8ff", 0)])
    parts = [circle(c, c, w * 0.48, fill=halo)]
    steel = s.radial([(0, WHITE), (0.5, "#aeb9cc"), (1, "#4d5668")], r=0.6)
    pts = star_pts(c, c, w * 0.44, w * 0.12, 4, rot=-math.pi / 4)
    core = [path(poly_d(pts), fill=steel, stroke="#2c3240", stroke_width=1)]
    # curved blades give the spin a direction
    for i in range(4):
        a = 45 + 90 * i
        p = arc_pt(c, c, w * 0.44, a)
        q = arc_pt(c, c, w * 0.2, a + 40)
        core.append(path("M%.1f %.1f Q%.1f %.1f %.1f %.1f" % (p[0], p[1], *arc_pt(c, c, w * 0.36, a + 30), q[0], q[1]),
                         fill="none", stroke=WHITE, stroke_width=1.2, opacity=0.8))
    core.append(circle(c, c, w * 0.09, fill="#6f86d8" if not sup else GOLD, stroke=WHITE, stroke_width=1))
    parts.append(g(core, filter=_edge_if(s, sup, 1.4, 2.5)))
    s.add(g(parts))
    return s, w, h


# ---------------------------------------------------------------- poison pool


def poison_pool(sup, t, size):
    s = Svg(size, size)
    c = size / 2
    rng = random.Random(11)
    parts = []
    halo = s.radial([(0, POISON, 0.55), (0.7, POISON, 0.25), (1, POISON, 0)])
    parts.append(circle(c, c, size * 0.5, fill=halo))
    pool = s.radial([(0, "#b9f27a"), (0.5, POISON), (1, darken(POISON, 0.45))], cy=0.45)
    core = [path(blob(c, c, size * 0.4, 11, 0.1, random.Random(3), sy=0.9), fill=pool, opacity=0.92)]
    # darker swirls
    core.append(path(blob(c, c, size * 0.26, 8, 0.2, random.Random(4 + int(t * 3)), sy=0.85), fill="none",
                     stroke=darken(POISON, 0.5), stroke_width=size * 0.025, opacity=0.5))
    parts.append(g(core, filter=_edge_if(s, sup, 2, 4)))
    # bubbles, rising with t
    for i in range(9):
        bx = c + size * rng.uniform(-0.28, 0.28)
        by0 = c + size * rng.uniform(-0.2, 0.25)
        ph = (rng.random() + t) % 1.0
        r = size * (0.02 + 0.04 * ph)
        by = by0 - size * 0.08 * ph
        op = 1 - ph * 0.7
        parts.append(circle(bx, by, r, fill=lighten(POISON, 0.45), stroke=darken(POISON, 0.3), stroke_width=1,
                            opacity=op))
    # skull-ish wisp of vapour above
    parts.append(path(blob(c, c - size * 0.12 - size * 0.05 * t, size * 0.12, 7, 0.25, random.Random(9)),
                      fill=lighten(POISON, 0.3), opacity=0.25, filter=s.blur(size * 0.02)))
    s.add(g(parts))
    return s


# ---------------------------------------------------------------- meteor


def meteor(sup, t):
    k = 1.3 if sup else 1.0
    w, h = int(128 * k), int(64 * k)
    s = Svg(w, h)
    cy = h / 2
    hx = w * 0.72
    rng = random.Random(21 + int(t * 7))
    parts = []
    halo = s.radial([(0, FIRE, 0.6), (1, FIRE, 0)])
    parts.append(ellipse(hx, cy, h * 0.5, h * 0.46, fill=halo))
    # flame tail: layered tongues streaming to -x
    for i, (colr, wd, ln) in enumerate([("#b3261e", 0.72, 0.95), (FIRE, 0.56, 0.8), ("#ffd27a", 0.34, 0.6)]):
        wob = rng.uniform(-0.06, 0.06) * h
        pts = [(hx, cy), (hx - w * ln * 0.35, cy + wob), (hx - w * ln * 0.7, cy - wob), (hx - w * ln, cy + wob * 0.5)]
        parts.append(brush(pts, h * wd, 0.8, taper=False, fill=colr, opacity=0.92,
                           filter=s.ink(3, 0.08, 5 + i)))
    # the rock
    rock = s.radial([(0, "#7a4a32"), (0.7, "#3b2218"), (1, "#1c0f0a")], cx=0.6, cy=0.4)
    core = [path(blob(hx, cy, h * 0.26, 8, 0.16, random.Random(2)), fill=rock, stroke="#ffb36b", stroke_width=1.5)]
    for i in range(3):
        x = hx + rng.uniform(-0.12, 0.12) * h
        y = cy + rng.uniform(-0.12, 0.12) * h
        core.append(path("M%.1f %.1f l%.1f %.1f l%.1f %.1f" % (x, y, h * 0.07, h * 0.04, h * 0.05, -h * 0.06),
                         fill="none", stroke="#ffcf6b", stroke_width=1.4))
    parts.append(g(core, filter=_edge_if(s, sup, 1.6, 3)))
    # embers
    for i in range(6):
        ex = hx - w * rng.uniform(0.2, 0.8)
        ey = cy + h * rng.uniform(-0.35, 0.35)
        parts.append(circle(ex, ey, h * rng.uniform(0.015, 0.035), fill="#ffe2a0", opacity=0.85))
    s.add(g(parts))
    return s, w, h


def crater(sup, t, size):
    s = Svg(size, size)
    c = size / 2
    rng = random.Random(31 + int(t * 5))
    parts = []
    halo = s.radial([(0, FIRE, 0.55), (0.75, FIRE, 0.18), (1, FIRE, 0)])
    parts.append(circle(c, c, size * 0.5, fill=halo))
    scorch = s.radial([(0, "#ffcf6b"), (0.25, FIRE), (0.55, "#6e2413"), (0.85, "#2a120c"), (1, "#2a120c", 0)])
    core = [path(blob(c, c, size * 0.4, 12, 0.12, random.Random(5), sy=0.86), fill=scorch)]
    # cracks glowing
    for i in range(7):
        a = i * 360 / 7 + rng.uniform(-10, 10)
        p0 = arc_pt(c, c, size * 0.1, a)
        p1 = arc_pt(c, c, size * 0.24, a + rng.uniform(-15, 15))
        p2 = arc_pt(c, c, size * 0.37, a + rng.uniform(-15, 15))
        core.append(path("M%.1f %.1f L%.1f %.1f L%.1f %.1f" % (p0[0], p0[1], p1[0], p1[1], p2[0], p2[1]),
                         fill="none", stroke="#ffb347", stroke_width=size * 0.015, opacity=0.9))
    parts.append(g(core, filter=_edge_if(s, sup, 2, 4)))
    # flames licking up around the rim
    for i in range(7):
        a = 200 + i * 140 / 6
        bx, by = arc_pt(c, c * 1.02, size * 0.3, a + rng.uniform(-6, 6))
        fh = size * rng.uniform(0.14, 0.24) * (0.8 + 0.4 * ((i + t * 3) % 2))
        parts.append(brush([(bx, by), (bx + rng.uniform(-3, 3), by - fh * 0.5), (bx + rng.uniform(-5, 5), by - fh)],
                           size * 0.07, 0.5, taper=False, fill=FIRE, opacity=0.85))
        parts.append(brush([(bx, by), (bx, by - fh * 0.45)], size * 0.035, 0.5, taper=False, fill="#ffe08a"))
    s.add(g(parts))
    return s


# ---------------------------------------------------------------- void stone


def void_stone(sup, t, size):
    s = Svg(size, size)
    c = size / 2
    parts = []
    halo = s.radial([(0, VOID, 0.65), (0.7, VOID, 0.22), (1, VOID, 0)])
    parts.append(circle(c, c, size * 0.5, fill=halo))
    disc = s.radial([(0, "#05030d"), (0.55, "#1c1240"), (0.85, VOID), (1, VOID, 0)])
    parts.append(circle(c, c, size * 0.4, fill=disc))
    # swirl arms
    arms = []
    for i in range(4):
        a0 = i * 90 + t * 90
        pts = []
        for j in range(12):
            u = j / 11
            pts.append(arc_pt(c, c, size * (0.38 - 0.3 * u), a0 + 200 * u))
        arms.append(brush(pts, size * 0.07, size * 0.01, taper=False, fill=lighten(VOID, 0.35), opacity=0.75))
    parts.append(g(arms, filter=s.blur(size * 0.006)))
    # the stone: a dark faceted crystal floating in the centre
    cs = size * 0.16
    crys = [(c, c - cs * 1.25), (c + cs * 0.7, c - cs * 0.2), (c + cs * 0.35, c + cs * 0.95), (c - cs * 0.4, c + cs * 0.95),
            (c - cs * 0.75, c - cs * 0.15)]
    stone = s.linear([(0, "#cdbcff"), (0.4, VOID), (1, "#1a0f3a")], 0, 0, 1, 1)
    core = [path(poly_d(crys), fill=stone, stroke="#e6dcff", stroke_width=1.2),
            path(poly_d([crys[0], (c, c + cs * 0.2), crys[4]]), fill=WHITE, opacity=0.35),
            path(poly_d([crys[0], (c, c + cs * 0.2), crys[1]]), fill=WHITE, opacity=0.15)]
    parts.append(g(core, filter=_edge_if(s, sup, 1.8, 3.5) or s.glow(2.5, 1.3)))
    # rim ring
    parts.append(circle(c, c, size * 0.41, fill="none", stroke=GOLD if sup else lighten(VOID, 0.4),
                        stroke_width=size * (0.022 if sup else 0.012), opacity=0.9,
                        stroke_dasharray="%.1f %.1f" % (size * 0.08, size * 0.04)))
    s.add(g(parts))
    return s


# ---------------------------------------------------------------- thunder strike


def bolt_pts(x0, y0, x1, y1, n, amp, rng):
    pts = [(x0, y0)]
    for i in range(1, n):
        t = i / n
        pts.append((x0 + (x1 - x0) * t + rng.uniform(-amp, amp), y0 + (y1 - y0) * t))
    pts.append((x1, y1))
    return pts


def thunder(sup, t):
    w, h = (160, 384) if sup else (128, 384)
    s = Svg(w, h)
    cx = w / 2
    impact_y = h - 96  # 1.5 units above the bottom edge
    rng = random.Random(41 + int(t * 10))
    parts = []
    inten = [0.35, 1.0, 0.85, 0.4][int(t * 4) % 4]
    # cloud on top
    cloud = []
    for i in range(6):
        bx = cx + (i - 2.5) * w * 0.13
        cloud.append(circle(bx, 34 + rng.uniform(-6, 6), w * rng.uniform(0.14, 0.2), fill="#3a3358"))
    cloud.append(ellipse(cx, 44, w * 0.44, 20, fill="#2a2440"))
    parts.append(g(cloud, filter=s.ink(5, 0.05, 3), opacity=0.95))
    parts.append(ellipse(cx, 52, w * 0.3, 12, fill=THUNDER, opacity=0.35 * inten, filter=s.blur(6)))
    # ground ring at the impact
    parts.append(ellipse(cx, impact_y, w * 0.42, w * 0.17, fill="none", stroke=THUNDER, stroke_width=4,
                         opacity=0.7 * inten, filter=s.blur(1.5)))
    parts.append(ellipse(cx, impact_y, w * 0.32, w * 0.12, fill=s.radial([(0, WHITE, 0.9 * inten), (0.5, THUNDER, 0.5 * inten),
                                                                        (1, THUNDER, 0)])))
    # bolt
    if inten > 0.3:
        main = bolt_pts(cx + rng.uniform(-8, 8), 56, cx, impact_y, 9, w * 0.12, rng)
        bw = (14 if sup else 10) * inten
        glow = [path(poly_d(main, close=False), fill="none", stroke=THUNDER, stroke_width=bw * 2.6, opacity=0.5,
                     stroke_linejoin="round")]
        parts.append(g(glow, filter=s.blur(5)))
        core = [path(poly_d(main, close=False), fill="none", stroke=lighten(THUNDER, 0.35), stroke_width=bw,
                     stroke_linejoin="round"),
                path(poly_d(main, close=False), fill="none", stroke=WHITE, stroke_width=bw * 0.4, stroke_linejoin="round")]
        for b in range(3):
            k = rng.randint(2, 6)
            bx, by = main[k]
            br = bolt_pts(bx, by, bx + rng.choice([-1, 1]) * w * 0.3, by + h * 0.12, 4, w * 0.05, rng)
            core.append(path(poly_d(br, close=False), fill="none", stroke=lighten(THUNDER, 0.3), stroke_width=bw * 0.35,
                             stroke_linejoin="round"))
        parts.append(g(core, filter=_edge_if(s, sup, 1.5, 4)))
    # sparks at impact
    for i in range(8 if sup else 5):
        a = rng.uniform(180, 360)
        p = arc_pt(cx, impact_y, w * rng.uniform(0.15, 0.4), a)
        parts.append(line(cx, impact_y, p[0], p[1], stroke=GOLD_LIGHT if sup else WHITE, stroke_width=2,
                          opacity=0.8 * inten, stroke_linecap="round"))
    s.add(g(parts))
    return s, w, h


# ---------------------------------------------------------------- fire ball


def fire_ball(sup, t):
    w = h = 80 if sup else 64
    s = Svg(w, h)
    c = w / 2
    rng = random.Random(51 + int(t * 8))
    parts = []
    halo = s.radial([(0, FIRE, 0.7), (1, FIRE, 0)])
    parts.append(circle(c, c, w * 0.48, fill=halo))
    # upright flame: tongues rising
    core = []
    for i, (colr, sc) in enumerate([("#c3341c", 1.0), (FIRE, 0.78), ("#ffd27a", 0.52), (WHITE, 0.26)]):
        r = w * 0.27 * sc
        tip = c - w * 0.42 * sc - rng.uniform(0, w * 0.05)
        lean = rng.uniform(-0.06, 0.06) * w
        d = ("M%.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f C%.1f %.1f %.1f %.1f %.1f %.1f A%.1f %.1f 0 0 1 %.1f %.1f Z"
             % (c - r, c + w * 0.08, c - r, c - r * 0.8, c + lean - r * 0.3, tip + r * 0.6, c + lean, tip,
                c + lean + r * 0.3, tip + r * 0.6, c + r, c - r * 0.8, c + r, c + w * 0.08,
                r, r, c - r, c + w * 0.08))
        core.append(path(d, fill=colr, opacity=0.95 if i < 3 else 0.8))
    parts.append(g(core, filter=_edge_if(s, sup, 1.4, 2.5) or s.ink(2, 0.1, 3)))
    s.add(g(parts))
    return s, w, h


# ---------------------------------------------------------------- tai chi


def yin_yang(cx, cy, r, rot=0.0, dark="#141217", light="#f4efe4"):
    a = math.radians(rot)
    ux, uy = math.cos(a), math.sin(a)
    top = (cx - ux * r, cy - uy * r)
    bot = (cx + ux * r, cy + uy * r)
    m1 = (cx - ux * r / 2, cy - uy * r / 2)
    m2 = (cx + ux * r / 2, cy + uy * r / 2)
    d = ("M%.2f %.2f A%.2f %.2f 0 0 1 %.2f %.2f A%.2f %.2f 0 0 1 %.2f %.2f A%.2f %.2f 0 0 0 %.2f %.2f Z"
         % (top[0], top[1], r, r, bot[0], bot[1], r / 2, r / 2, cx, cy, r / 2, r / 2, top[0], top[1]))
    return (circle(cx, cy, r, fill=light) + path(d, fill=dark)
            + circle(m1[0], m1[1], r * 0.14, fill=dark) + circle(m2[0], m2[1], r * 0.14, fill=light))


TRIGRAMS = ["111", "110", "101", "100", "011", "010", "001", "000"]


def taiji_array(sup, size=256):
    s = Svg(size, size)
    c = size / 2
    parts = []
    halo = s.radial([(0, GOLD, 0.0), (0.6, GOLD, 0.18), (0.9, GOLD, 0.35 if sup else 0.22), (1, GOLD, 0)])
    parts.append(circle(c, c, size * 0.5, fill=halo))
    # outer ring of trigrams on a dark disc
    parts.append(circle(c, c, size * 0.46, fill="#141217", fill_opacity=0.3, stroke=GOLD, stroke_width=size * 0.012))
    parts.append(circle(c, c, size * 0.33, fill="none", stroke=GOLD, stroke_width=size * 0.008))
    tri = []
    for i, code in enumerate(TRIGRAMS):
        a = -90 + i * 45
        for j, bit in enumerate(code):
            rr = size * (0.435 - j * 0.03)
            span = 15
            if bit == "1":
                tri.append(path(ring_band(c, c, rr, size * 0.016, a - span, a + span), fill="#f4efe4"))
            else:
                tri.append(path(ring_band(c, c, rr, size * 0.016, a - span, a - 3), fill="#f4efe4"))
                tri.append(path(ring_band(c, c, rr, size * 0.016, a + 3, a + span), fill="#f4efe4"))
    parts.append(g(tri, opacity=0.9))
    # small gold marks between trigrams
    for i in range(8):
        p = arc_pt(c, c, size * 0.395, -67.5 + i * 45)
        parts.append(circle(p[0], p[1], size * 0.008, fill=GOLD))
    # the disc is a glowing sigil on the ground, not a solid plate: enemies
    # and drops under it must stay readable
    core = [g([yin_yang(c, c, size * 0.28, rot=90, dark="#0e0c12", light="#f6e7c0")], opacity=0.5)]
    parts.append(g(core, filter=s.edge(GOLD, size * 0.008, size * 0.02) if sup else s.glow(size * 0.01, 1.0)))
    parts.append(circle(c, c, size * 0.28, fill="none", stroke=GOLD, stroke_width=size * 0.012))
    s.add(g(parts, opacity=0.8))
    return s


def ring_band(cx, cy, r, wdt, a0, a1):
    from svgkit import ring_sector_d
    return ring_sector_d(cx, cy, r + wdt / 2, r - wdt / 2, a0, a1)


def taiji_bullet():
    w = h = 48
    s = Svg(w, h)
    c = w / 2
    parts = [circle(c, c, w * 0.48, fill=s.radial([(0, GOLD, 0.8), (1, GOLD, 0)])),
             g([yin_yang(c, c, w * 0.3, rot=30)], filter=s.edge(GOLD, 1.2, 2)),
             circle(c, c, w * 0.3, fill="none", stroke=GOLD, stroke_width=1.2)]
    s.add(g(parts))
    return s, w, h


# ---------------------------------------------------------------- blade arc


def blade_arc(color, t, size=192):
    """A bright crescent swept in front of the hero (the hero faces left,
    so the sweep runs over the left side), t 0..1 through the 0.25 s swing."""
    s = Svg(size, size)
    c = size / 2
    start = 110.0           # lower left
    sweep = 220.0 * min(1.0, 0.35 + t)
    end = start + sweep      # up over the top toward the right
    op = 1.0 if t < 0.75 else max(0.0, 1 - (t - 0.75) / 0.25)
    r = size * 0.36
    parts = []
    glow = path(crescent_d(c, c, r, start, end, size * 0.16, 28), fill=color, opacity=0.45)
    parts.append(g([glow], filter=s.blur(size * 0.03)))
    parts.append(path(crescent_d(c, c, r, start, end, size * 0.11, 28), fill=lighten(color, 0.35), opacity=0.9))
    parts.append(path(crescent_d(c, c, r + size * 0.02, start + sweep * 0.25, end, size * 0.035, 20), fill=WHITE))
    # the leading edge flash
    tip = arc_pt(c, c, r, end - 4)
    parts.append(circle(tip[0], tip[1], size * 0.04, fill=WHITE, filter=s.blur(size * 0.015)))
    s.add(g(parts, opacity=op))
    return s


# ---------------------------------------------------------------- status overlays


def freeze_overlay(t, size=96):
    s = Svg(size, size)
    c = size / 2
    rng = random.Random(61)
    parts = [ellipse(c, c + size * 0.05, size * 0.42, size * 0.44,
                     fill=s.radial([(0, ICE, 0.15), (0.8, ICE, 0.35), (1, ICE, 0)]))]
    shards = []
    for i in range(9):
        a = -170 + i * 20 + rng.uniform(-5, 5)
        base = arc_pt(c, c + size * 0.38, size * 0.05, a)
        tip = arc_pt(c, c + size * 0.38, size * rng.uniform(0.35, 0.62), a)
        wv = size * rng.uniform(0.05, 0.09)
        shards.append(path(poly_d([(base[0] - wv, base[1]), tip, (base[0] + wv, base[1])]),
                           fill=lighten(ICE, 0.25), stroke=WHITE, stroke_width=1, opacity=0.7))
    parts.append(g(shards))
    for i in range(4):
        x = c + size * rng.uniform(-0.3, 0.3)
        y = c + size * rng.uniform(-0.35, 0.2)
        sc = 1 + 0.5 * math.sin((t + i * 0.25) * math.pi * 2)
        parts.append(path(poly_d(star_pts(x, y, size * 0.06 * sc, size * 0.015, 4)), fill=WHITE, opacity=0.9))
    s.add(g(parts))
    return s


def poison_overlay(t, size=96):
    s = Svg(size, size)
    c = size / 2
    rng = random.Random(71)
    parts = [ellipse(c, c, size * 0.4, size * 0.44, fill=s.radial([(0, POISON, 0), (0.7, POISON, 0.2), (1, POISON, 0)]))]
    for i in range(7):
        x = c + size * rng.uniform(-0.3, 0.3)
        ph = (rng.random() + t) % 1.0
        y = c + size * 0.3 - size * 0.6 * ph
        r = size * (0.03 + 0.035 * rng.random())
        parts.append(circle(x, y, r, fill=lighten(POISON, 0.35), stroke=darken(POISON, 0.35), stroke_width=1,
                            opacity=1 - ph * 0.8))
    # a small skull mark
    sk = size * 0.1
    y0 = c - size * 0.36 - 3 * math.sin(t * math.pi * 2)
    parts.append(g([circle(c, y0, sk, fill=POISON), rect(c - sk * 0.6, y0 + sk * 0.5, sk * 1.2, sk * 0.7, sk * 0.2,
                                                         fill=POISON),
                    circle(c - sk * 0.4, y0, sk * 0.3, fill="#1a2a10"), circle(c + sk * 0.4, y0, sk * 0.3, fill="#1a2a10")],
                   opacity=0.9))
    s.add(g(parts))
    return s


def heal_overlay(t, size=128):
    s = Svg(size, size)
    c = size / 2
    rng = random.Random(81)
    op = 1.0 if t < 0.7 else max(0.0, 1 - (t - 0.7) / 0.3)
    col = "#8ff0a0"
    parts = [ellipse(c, c + size * 0.33, size * (0.25 + 0.2 * t), size * (0.08 + 0.05 * t), fill="none",
                     stroke=col, stroke_width=size * 0.025, opacity=0.8)]
    parts.append(ellipse(c, c + size * 0.33, size * 0.3, size * 0.1, fill=s.radial([(0, col, 0.5), (1, col, 0)])))
    for i in range(10):
        x = c + size * rng.uniform(-0.3, 0.3)
        ph = (rng.random() * 0.5 + t) % 1.0
        y = c + size * 0.3 - size * 0.7 * ph
        k = size * (0.035 + 0.025 * rng.random())
        cross = (rect(x - k, y - k * 0.32, 2 * k, k * 0.64, k * 0.2) + rect(x - k * 0.32, y - k, k * 0.64, 2 * k, k * 0.2))
        parts.append(g(cross, fill=col if i % 3 else GOLD_LIGHT, opacity=1 - ph * 0.6))
    s.add(g(parts, opacity=op, filter=s.glow(1.5, 1.0)))
    return s


def hurt_overlay(t, size=96):
    """Flash on the hero when an enemy lands a hit."""
    s = Svg(size, size)
    c = size / 2
    op = 1.0 - t * 0.8
    sc = 0.6 + 0.5 * t
    parts = [circle(c, c, size * 0.36 * sc, fill=s.radial([(0, WHITE, 0.8), (0.5, HP, 0.55), (1, HP, 0)]))]
    for i in range(2):
        a = -35 + i * 70
        p0 = arc_pt(c, c, size * 0.4 * sc, 180 + a)
        p1 = arc_pt(c, c, size * 0.4 * sc, a)
        parts.append(brush([p0, (c, c), p1], size * 0.07, size * 0.01, taper=True, fill=lighten(HP, 0.3)))
    s.add(g(parts, opacity=op))
    return s


def puff(t, size=96):
    """Ink smoke puff for a death."""
    s = Svg(size, size)
    c = size / 2
    rng = random.Random(91)
    op = 1.0 if t < 0.3 else max(0.0, 1 - (t - 0.3) / 0.7)
    parts = []
    for i in range(7):
        a = i * 360 / 7 + rng.uniform(-15, 15)
        d = size * (0.05 + 0.28 * t)
        p = arc_pt(c, c, d, a)
        r = size * (0.12 + 0.1 * t) * rng.uniform(0.8, 1.2)
        parts.append(circle(p[0], p[1], r, fill=mix("#8d879f", "#e4def0", 0.2 + 0.5 * t)))
    parts.append(circle(c, c, size * (0.18 + 0.1 * t), fill=mix("#5a556a", "#f0ecf8", 0.2 + 0.6 * t)))
    s.add(g(parts, opacity=op * 0.9, filter=s.ink(4, 0.07, 2)))
    # pale wisps
    for i in range(4):
        a = i * 90 + 45
        p0 = arc_pt(c, c, size * 0.15 * (1 + t), a)
        p1 = arc_pt(c, c, size * 0.4 * (0.5 + t * 0.7), a + 20)
        s.add(brush([p0, p1], size * 0.04, 0.5, fill="#e8e2f5", opacity=op * 0.6))
    return s


def explosion(t, size=128, col=FIRE):
    """The "bao" burst."""
    s = Svg(size, size)
    c = size / 2
    rng = random.Random(101)
    op = 1.0 if t < 0.5 else max(0.0, 1 - (t - 0.5) / 0.5)
    r = size * (0.15 + 0.3 * t)
    parts = [circle(c, c, r * 1.3, fill=s.radial([(0, WHITE, 0.95), (0.35, lighten(col, 0.4), 0.85), (0.75, col, 0.5),
                                                   (1, col, 0)]))]
    rays = []
    for i in range(12):
        a = i * 30 + rng.uniform(-8, 8)
        p0 = arc_pt(c, c, r * 0.5, a)
        p1 = arc_pt(c, c, r * rng.uniform(1.1, 1.5), a)
        rays.append(brush([p0, p1], size * 0.05, 0.5, taper=False, fill=lighten(col, 0.5)))
    parts.append(g(rays, opacity=0.9))
    parts.append(circle(c, c, r, fill="none", stroke=WHITE, stroke_width=size * 0.025 * (1 - t), opacity=0.9))
    s.add(g(parts, opacity=op))
    return s


def gold_burst(t, size=256):
    """The forge burst of the weapon panel."""
    s = Svg(size, size)
    c = size / 2
    rng = random.Random(111)
    op = 1.0 if t < 0.55 else max(0.0, 1 - (t - 0.55) / 0.45)
    r = size * (0.12 + 0.34 * t)
    parts = [circle(c, c, r * 1.2, fill=s.radial([(0, WHITE, 0.95), (0.3, GOLD_LIGHT, 0.8), (0.7, GOLD, 0.4), (1, GOLD, 0)]))]
    for i in range(16):
        a = i * 22.5 + rng.uniform(-4, 4)
        ln = rng.uniform(1.0, 1.6)
        p0 = arc_pt(c, c, r * 0.4, a)
        p1 = arc_pt(c, c, r * ln, a)
        parts.append(brush([p0, p1], size * 0.03, 0.5, taper=False, fill=GOLD_LIGHT, opacity=0.9))
    for i in range(10):
        a = rng.uniform(0, 360)
        p = arc_pt(c, c, r * rng.uniform(0.8, 1.4), a)
        parts.append(path(poly_d(star_pts(p[0], p[1], size * 0.03, size * 0.008, 4)), fill=WHITE))
    parts.append(circle(c, c, r * 0.9, fill="none", stroke=GOLD_LIGHT, stroke_width=size * 0.02 * (1 - t)))
    s.add(g(parts, opacity=op))
    return s


# ---------------------------------------------------------------- registration


def build(reg):
    P = "sprites/fx/"
    for sup, pre in ((False, ""), (True, "c")):
        form = "super" if sup else "normal"
        s, w, h = sword(sup)
        reg.add(P + pre + "yujianshu", s, w, h, FX, "flying sword (%s), points along +x" % form,
                anim="still; faces its flight")
        s, w, h = ice_arrow(sup)
        reg.add(P + pre + "hanbingjian", s, w, h, FX, "ice arrow (%s), points along +x" % form)
        s, w, h = ice_tail(sup)
        reg.add(P + pre + "hanbingjian_tail", s, w, h, FX,
                "ice arrow's Tail child (%s): right edge touches the arrow's back, trail runs to -x" % form)
        s, w, h = palm_wave(sup)
        reg.add(P + pre + "qigongzhang", s, w, h, FX, "palm wave (%s), travels along +x" % form)
        s, w, h = soul_dart(sup)
        reg.add(P + pre + "pohunbiao", s, w, h, FX, "soul dart (%s); spun by code" % form)
        s, w, h = taiji_bullet() if not sup else (None, 0, 0)
        if s:
            reg.add(P + "taijizhenzidan", s, w, h, FX, "Tai Chi bullet (super Tai Chi only); spun by code")
        for i in range(3):
            s, w, h = meteor(sup, i / 3)
            reg.add(P + pre + "feilaiyun_%d" % i, s, w, h, FX, "falling meteor (%s), head at +x" % form,
                    anim='"Move": frames 0..2 looping at 12 fps')
        for i in range(4):
            s, w, h = fire_ball(sup, i / 4)
            reg.add(P + pre + "liehuoqiu_%d" % i, s, w, h, FX,
                    "orbiting fire ball (%s): the upright Fire picture" % form,
                    anim="loop frames 0..3 at 10 fps")
        for i in range(4):
            s, w, h = thunder(sup, i / 4)
            reg.add(P + pre + "tianleiyun_%d" % i, s, w, h, FX,
                    "thunder strike (%s): pivot at the bottom centre; the bolt lands 1.5 units above the "
                    "bottom edge, on the struck enemy" % form, pivot=(0.5, 0.0),
                    anim="play frames 0..3 once at 12 fps, then hold frame 3 until removed (1 s)")
        # area effects: 1 unit across at scale 1, drawn at 128 px per unit
        big = 160 if sup else 128
        world = big / 128
        for i in range(3):
            reg.add(P + pre + "dutanjue_%d" % i, poison_pool(sup, i / 3, big), big, big, FX,
                    "poison pool (%s), round; scaled by aoe" % form, ppu=128, world=(world, world),
                    anim="loop frames 0..2 at 8 fps")
        for i in range(3):
            reg.add(P + pre + "huokeng_%d" % i, crater(sup, i / 3, big), big, big, FX,
                    "fire crater (%s), round; scaled by aoe" % form, ppu=128, world=(world, world),
                    anim="loop frames 0..2 at 8 fps")
        for i in range(4):
            reg.add(P + pre + "xukongshi_%d" % i, void_stone(sup, i / 4, big), big, big, FX,
                    "void stone (%s), round; scaled by aoe" % form, ppu=128, world=(world, world),
                    anim="loop frames 0..3 at 8 fps")
        for i in range(5):
            reg.add(P + pre + "hanbingjian_bao_%d" % i, frost_burst(sup, i / 5, big), big, big, FX,
                    "ice arrow's frost burst (%s), shown when it strikes" % form, ppu=128, world=(world, world),
                    anim='"bao": frames 0..4 once at 20 fps (0.25 s)')
    reg.add(P + "tajizhen", taiji_array(False), 256, 256, FX,
            "Tai Chi array under the hero; turned by code; scaled by aoe", ppu=256, world=(1, 1))
    reg.add(P + "tajizhen_super", taiji_array(True), 256, 256, FX,
            "Tai Chi array with the gold edge, for when the skill is super", ppu=256, world=(1, 1))

    for i in range(2):
        reg.add(P + "bingdong_%d" % i, freeze_overlay(i / 2), 96, 96, STATUS,
                "frozen overlay over an enemy (centre on the enemy)", anim='"BingDong": loop 0..1 at 4 fps')
    for i in range(4):
        reg.add(P + "zhongdu_%d" % i, poison_overlay(i / 4), 96, 96, STATUS,
                "poisoned overlay over an enemy", anim='"ZhongDu": loop 0..3 at 8 fps')
    for i in range(6):
        reg.add(P + "huifu_%d" % i, heal_overlay(i / 6), 128, 128, STATUS,
                "heal on the hero (AnimHeal); centre on the hero", anim='"HuiFu": frames 0..5 once at 12 fps (0.5 s)')
    for i in range(3):
        reg.add(P + "hurt_%d" % i, hurt_overlay(i / 3), 96, 96, STATUS,
                "hit flash on the hero (animatorhurt)", anim='"Attack" of animatorhurt: 0..2 once at 15 fps (0.2 s)')
    for i in range(5):
        reg.add(P + "puff_%d" % i, puff(i / 5), 96, 96, STATUS, "ink puff of a death",
                anim='frames 0..4 once at 15 fps (0.33 s)')
    for i in range(5):
        reg.add(P + "bao_%d" % i, explosion(i / 5), 128, 128, STATUS, "explosion burst",
                anim='"bao": frames 0..4 once at 20 fps (0.25 s)')
