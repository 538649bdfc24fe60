"""Ink-brushed spirits and beasts, drawn in a 100 x 100 box, facing left,
standing on y = 90. Each body part is an ink shape; accents (eyes,
markings, weapons' glints) are drawn crisp on top.

A pose is (phase 0..1 of the walk cycle, hurt flag). Archetype builders
take a config dict of the kind's looks."""

import math
import random

from svgkit import (g, circle, ellipse, rect, path, line, poly_d, smooth_d, blob, star_pts, arc_pt, brush,
                    stroke_d, curve_pts, mix, lighten, darken, INK, INK_MID, MOON, GOLD, GOLD_LIGHT, WHITE,
                    FIRE, ICE, POISON, THUNDER, VOID, HP)


class Pose:
    def __init__(self, phase=0.0, hurt=False):
        self.p = phase
        self.hurt = hurt

    @property
    def sw(self):
        """Leg swing, -1..1."""
        return math.sin(self.p * 2 * math.pi)

    @property
    def bob(self):
        return -abs(math.sin(self.p * 2 * math.pi)) * 2.2


def ink_filter(s, seed, rim, rough=2.2):
    """Brushed ink body with a pale rim so it reads on the dark ground."""
    fid = s.uid("body")
    s.defs.append(
        '<filter id="%s" x="-25%%" y="-25%%" width="150%%" height="150%%">'
        '<feTurbulence type="fractalNoise" baseFrequency="0.09" numOctaves="2" seed="%d" result="n"/>'
        '<feDisplacementMap in="SourceGraphic" in2="n" scale="%.1f" xChannelSelector="R" yChannelSelector="G" result="d"/>'
        '<feMorphology in="d" operator="dilate" radius="0.9" result="dil"/>'
        '<feFlood flood-color="%s" flood-opacity="0.7"/><feComposite in2="dil" operator="in" result="rim"/>'
        '<feGaussianBlur in="rim" stdDeviation="1.6" result="rimb"/>'
        '<feTurbulence type="turbulence" baseFrequency="0.05 0.11" numOctaves="3" seed="%d" result="t"/>'
        '<feColorMatrix in="t" type="matrix" values="0 0 0 0 1  0 0 0 0 1  0 0 0 0 1  0 0 0 -2.6 1.0" result="st"/>'
        '<feComposite in="st" in2="d" operator="in" result="sti"/>'
        '<feComponentTransfer in="sti" result="sti2"><feFuncA type="linear" slope="0.13"/></feComponentTransfer>'
        '<feMerge><feMergeNode in="rimb"/><feMergeNode in="rim"/><feMergeNode in="d"/><feMergeNode in="sti2"/></feMerge>'
        '</filter>' % (fid, seed, rough, rim, seed + 7))
    return "url(#%s)" % fid


def ink_fill(s, base):
    return s.radial([(0, lighten(base, 0.22)), (0.65, base), (1, darken(base, 0.45))], cx=0.45, cy=0.35, r=0.75)


def eye(x, y, r, col, s, hurt=False):
    if hurt:
        return (path("M%.1f %.1f l%.1f %.1f M%.1f %.1f l%.1f %.1f" % (x - r, y - r, 2 * r, 2 * r, x + r, y - r, -2 * r, 2 * r),
                     stroke=WHITE, stroke_width=r * 0.7, stroke_linecap="round"))
    return (circle(x, y, r * 2.4, fill=s.radial([(0, col, 0.8), (1, col, 0)]))
            + ellipse(x, y, r * 1.1, r * 0.8, fill=lighten(col, 0.5)) + circle(x - r * 0.2, y, r * 0.35, fill=WHITE))


def shadow(cx=50, w=30):
    return ellipse(cx, 91, w, 3.5, fill="#000000", opacity=0.38)


# ---------------------------------------------------------------- quadruped


def quad(s, pose, c):
    """Wolves, boars and foxes."""
    rng = random.Random(c.get("seed", 1))
    col = c.get("body", INK_MID)
    acc = c["accent"]
    bulk = c.get("bulk", 1.0)
    bob = pose.bob
    lean = 6 if pose.hurt else 0
    body, top = [], []
    fill = ink_fill(s, col)
    # tails behind the body
    ntail = c.get("tails", 1)
    for i in range(ntail):
        # one tail sweeps up behind; many fan out in an arc
        a = -35 if ntail == 1 else -100 + 95 * i / (ntail - 1)
        sway = math.sin(pose.p * 2 * math.pi + i) * 4
        ln = c.get("tail_len", 22)
        base = (74, 57 + bob)
        tip = arc_pt(base[0], base[1], ln, a + sway)
        mid = arc_pt(base[0], base[1], ln * 0.6, a + 25 + sway)
        w0 = c.get("tail_w", 7)
        body.append(brush(curve_pts(base, mid, tip, 10), w0, w0 * 0.3, taper=False, fill=fill))
        if c.get("tail_tip"):
            body.append(circle(tip[0], tip[1], w0 * 0.4, fill=c["tail_tip"]))
    # far legs (darker)
    leg_w = 6 * bulk
    for x, ph in ((38, 1), (68, -1)):
        sw = pose.sw * ph * 5
        body.append(brush([(x + 4, 64 + bob), (x + 2 + sw * 0.5, 76), (x + sw, 89)], leg_w, leg_w * 0.7, taper=False,
                          fill=darken(col, 0.35)))
    # torso
    body.append(ellipse(56, 60 + bob, 25 * bulk, 13 * bulk, fill=fill))
    if c.get("mane"):
        body.append(path(blob(38, 52 + bob, 14, 11, 0.35, rng), fill=darken(col, 0.2)))
    # near legs
    for x, ph in ((34, -1), (64, 1)):
        sw = pose.sw * ph * 5
        body.append(brush([(x + 4, 64 + bob), (x + 2 + sw * 0.5, 77), (x + sw, 89)], leg_w * 1.1, leg_w * 0.8,
                          taper=False, fill=fill))
    # head
    hx, hy = 24, 50 + bob + lean * 0.3
    body.append(ellipse(hx + 4, hy, 12 * bulk ** 0.5, 10 * bulk ** 0.5, fill=fill))
    snout = c.get("snout", 13)
    body.append(path(poly_d([(hx + 2, hy - 5), (hx - snout, hy + 1), (hx - snout + 2, hy + 5), (hx + 4, hy + 8)]),
                     fill=fill))
    # ears
    if c.get("ears", True):
        for dx in (0, 7):
            body.append(path(poly_d([(hx + dx, hy - 6), (hx + dx + 3, hy - 19), (hx + dx + 7, hy - 6)]), fill=fill))
    if c.get("horns"):
        for dx in (2, 9):
            top.append(brush([(hx + dx, hy - 7), (hx + dx + 4, hy - 16), (hx + dx + 10, hy - 21)], 3.5, 0.8,
                             taper=False, fill=c["horns"]))
    if c.get("tusks"):
        top.append(brush([(hx - snout + 6, hy + 6), (hx - snout + 2, hy + 1), (hx - snout + 1, hy - 4)], 2.8, 0.6,
                         taper=False, fill="#efe6cf"))
    # mouth
    top.append(path("M%.1f %.1f L%.1f %.1f" % (hx - snout + 3, hy + 4, hx + 1, hy + 5), stroke=acc, stroke_width=1.2,
                    opacity=0.8))
    # markings along the back
    for i in range(c.get("stripes", 0)):
        x = 48 + i * 8
        top.append(brush([(x, 49 + bob), (x + 2, 55 + bob), (x + 1, 60 + bob)], 2.5, 0.6, fill=acc, opacity=0.75))
    if c.get("crown"):
        top.append(path(poly_d([(hx - 2, hy - 12), (hx, hy - 22), (hx + 4, hy - 14), (hx + 7, hy - 25), (hx + 10, hy - 14),
                                (hx + 14, hy - 22), (hx + 15, hy - 11)]), fill=GOLD, stroke=darken(GOLD, 0.4),
                        stroke_width=0.8))
    top.append(eye(hx - 1, hy - 2, 1.8, acc, s, pose.hurt))
    return body, top


# ---------------------------------------------------------------- flyer


def flyer(s, pose, c):
    col = c.get("body", INK_MID)
    acc = c["accent"]
    fill = ink_fill(s, col)
    flap = math.sin(pose.p * 2 * math.pi)
    y0 = 44 + flap * 3 + (4 if pose.hurt else 0)
    body, top = [], []
    span = c.get("span", 40)
    bat = c.get("kind") == "bat"

    def wing(side):
        # side: -1 far wing (up behind), 1 near wing
        tip_y = y0 - 22 * flap * side - (8 if side < 0 else -4)
        tip_x = 50 + span * 0.9
        root = (52, y0)
        if bat:
            pts = [root, (tip_x - 8, tip_y - 4), (tip_x, tip_y), (tip_x - 6, tip_y + 8), (tip_x - 12, tip_y + 4),
                   (tip_x - 18, tip_y + 12), (tip_x - 24, tip_y + 6), (58, y0 + 8)]
            return path(poly_d(pts), fill=fill if side > 0 else darken(col, 0.3))
        # feathered
        pts = [root, (tip_x - 10, tip_y - 2), (tip_x, tip_y + 2)]
        feathers = []
        for k in range(5):
            u = k / 4
            fx = tip_x - 4 - u * 22
            fy = tip_y + 4 + u * 10 + (y0 + 6 - tip_y) * u * 0.6
            feathers.append((fx, fy + 6))
            feathers.append((fx - 3, fy))
        pts += feathers + [(56, y0 + 7)]
        return path(poly_d(pts), fill=fill if side > 0 else darken(col, 0.3))

    body.append(wing(-1))
    body.append(ellipse(50, y0 + 2, 15, 9, fill=fill))
    if not bat:
        body.append(path(poly_d([(62, y0 + 2), (80, y0 - 2 + flap * 2), (82, y0 + 6), (78, y0 + 10), (62, y0 + 8)]),
                         fill=fill))  # tail feathers
    body.append(circle(36, y0 - 3, 8.5, fill=fill))
    if bat:
        for dx in (-4, 3):
            body.append(path(poly_d([(36 + dx - 3, y0 - 9), (36 + dx, y0 - 19), (36 + dx + 3, y0 - 9)]), fill=fill))
        top.append(path(poly_d([(30, y0), (31.5, y0 + 4), (33, y0)]), fill=WHITE))
    else:
        top.append(path(poly_d([(29, y0 - 6), (18, y0 - 1), (29, y0 + 1)]), fill=c.get("beak", "#e0b050")))
    body.append(wing(1))
    # claws hanging
    for dx in (46, 53):
        body.append(brush([(dx, y0 + 9), (dx - 1, y0 + 15), (dx - 3, y0 + 17)], 2.2, 1.2, taper=False, fill=darken(col, 0.2)))
    if c.get("flame"):
        for k in range(3):
            fx = 70 + k * 6
            top.append(brush([(fx, y0 + 4), (fx + 6, y0 - 2 - 4 * k + flap * 2), (fx + 12, y0 - 8 - 3 * k)], 4, 0.6,
                             taper=False, fill=c["flame"], opacity=0.85))
    if c.get("sparks"):
        for k in range(3):
            a = 200 + k * 50
            p0 = arc_pt(50, y0, 18, a)
            p1 = arc_pt(50, y0, 26, a + 12)
            top.append(line(p0[0], p0[1], p1[0], p1[1], stroke=c["sparks"], stroke_width=1.6, stroke_linecap="round"))
    top.append(eye(33, y0 - 4, 1.6, acc, s, pose.hurt))
    return body, top, 91


# ---------------------------------------------------------------- humanoid


def biped(s, pose, c):
    col = c.get("body", INK_MID)
    acc = c["accent"]
    fill = ink_fill(s, col)
    bob = pose.bob
    lean = 5 if pose.hurt else 0
    body, top = [], []
    bulk = c.get("bulk", 1.0)
    skel = c.get("skeleton", False)
    bone = "#d9d2bf"
    limb = fill if not skel else bone
    # legs
    if c.get("robe"):
        hem = 90 + math.sin(pose.p * 2 * math.pi) * 1.5
        body.append(path(smooth_d([(42, 50 + bob), (60, 50 + bob), (66, 78), (70 + pose.sw * 2, hem), (56, hem - 3),
                                   (46, hem), (30 - pose.sw * 2, hem - 2), (36, 76)]), fill=fill))
    else:
        for ph, shade in ((1, 0.3), (-1, 0.0)):
            sw = pose.sw * ph * 6
            lw = (5 if not skel else 3) * bulk
            hx0 = 50 + ph * 3.5
            body.append(brush([(hx0, 62 + bob), (hx0 - 1 + sw * 0.5, 76), (hx0 - 2 + ph * 2 + sw, 89)], lw, lw * 0.8,
                              taper=False, fill=darken(col, shade) if not skel else darken(bone, shade * 0.6)))
            body.append(ellipse(hx0 - 4 + ph * 2 + sw, 89, 4.5 * bulk, 2, fill=darken(col, 0.3)))
    # torso
    tx, ty = 50 + lean * 0.5, 48 + bob
    if skel:
        body.append(brush([(tx, ty - 10), (tx, ty + 14)], 3, 3, taper=False, fill=bone))
        for k in range(4):
            body.append(path("M%.1f %.1f q%.1f %.1f %.1f %.1f" % (tx - 8, ty - 6 + k * 4, 8, 3, 16, 0), fill="none",
                             stroke=bone, stroke_width=2))
        body.append(ellipse(tx, ty + 15, 8, 3.5, fill=bone))
    else:
        body.append(path(smooth_d([(tx - 11 * bulk, ty - 10), (tx + 11 * bulk, ty - 11), (tx + 9 * bulk, ty + 8),
                                   (tx + 7, ty + 15), (tx - 7, ty + 15), (tx - 10 * bulk, ty + 6)]), fill=fill))
    if c.get("armor"):
        ar = c["armor"]
        top.append(path(smooth_d([(tx - 10 * bulk, ty - 9), (tx + 10 * bulk, ty - 10), (tx + 8, ty + 4), (tx - 8, ty + 4)]),
                        fill=ar, opacity=0.9, stroke=lighten(ar, 0.35), stroke_width=0.8))
        for k in range(3):
            top.append(line(tx - 7, ty + 7 + k * 3, tx + 7, ty + 7 + k * 3, stroke=ar, stroke_width=1.8))
        for sx in (-1, 1):
            top.append(ellipse(tx + sx * 11 * bulk, ty - 9, 6 * bulk, 4, fill=ar, stroke=lighten(ar, 0.35),
                               stroke_width=0.8))
    if c.get("wings"):
        flap = math.sin(pose.p * 2 * math.pi) * 4
        wc = darken(col, 0.25)
        for side in (1, -1):
            sx, sy = tx + 3, ty - 6
            tip = (sx + side * 30, sy - 22 - flap)
            pts = [(sx, sy), (sx + side * 14, sy - 18 - flap * 0.5), tip]
            for k in range(4):
                u = (k + 1) / 4.0
                px_ = tip[0] + (sx - tip[0]) * u
                py_ = tip[1] + (sy + 10 - tip[1]) * u
                pts.append((px_ - side * 2, py_ + 9))
                pts.append((px_ - side * 4, py_ + 2))
            body.insert(0, path(poly_d(pts), fill=wc if side > 0 else darken(col, 0.45)))
    # back arm (holds nothing)
    body.insert(0, brush([(tx + 8, ty - 8), (tx + 13 + pose.sw * 2, ty + 2), (tx + 12 + pose.sw * 3, ty + 12)],
                         4 * bulk if not skel else 2.6, 3, taper=False, fill=darken(col, 0.3) if not skel else bone))
    # head
    hx, hy = tx - 2 - lean * 0.5, ty - 19
    if skel:
        body.append(circle(hx, hy, 8.5, fill=bone))
        body.append(rect(hx - 6, hy + 4, 9, 5, 2, fill=bone))
        top.append(circle(hx - 3.5, hy, 2.4, fill="#1b1518"))
        top.append(circle(hx + 2.5, hy, 2.4, fill="#1b1518"))
    else:
        body.append(circle(hx, hy, 8 * bulk ** 0.4, fill=fill))
    if c.get("hair"):
        body.append(path(blob(hx + 5, hy - 2, 10, 9, 0.45, random.Random(c.get("seed", 3))), fill=c["hair"]))
    if c.get("hat"):
        body.append(path(poly_d([(hx - 13, hy - 5), (hx, hy - 15), (hx + 13, hy - 5)]), fill=c["hat"]))
    for k, hd in enumerate(c.get("horns", [])):
        dx = -5 + k * 9
        top.append(brush([(hx + dx, hy - 6), (hx + dx - 2, hy - 13), (hx + dx + 3, hy - 19)], 3.5, 0.6, taper=False,
                         fill=hd))
    if c.get("crown"):
        top.append(path(poly_d([(hx - 8, hy - 7), (hx - 7, hy - 15), (hx - 3, hy - 10), (hx, hy - 18), (hx + 3, hy - 10),
                                (hx + 7, hy - 15), (hx + 8, hy - 7)]), fill=GOLD, stroke=darken(GOLD, 0.4), stroke_width=0.8))
    if not skel:
        top.append(eye(hx - 4, hy - 1, 1.5, acc, s, pose.hurt))
        top.append(eye(hx + 1.5, hy - 1, 1.3, acc, s, pose.hurt))
    else:
        top.append(circle(hx - 3.5, hy, 1.0, fill=acc))
        top.append(circle(hx + 2.5, hy, 1.0, fill=acc))
    # front arm with weapon
    swing = pose.sw * 6
    hand = (tx - 14 + swing * 0.3, ty + 4)
    body.append(brush([(tx - 6, ty - 8), (tx - 12, ty - 2), hand], 4.2 * bulk if not skel else 2.6, 3, taper=False,
                      fill=limb))
    wpn = c.get("weapon")
    if wpn == "sword":
        top.append(brush([hand, (hand[0] - 6, hand[1] - 12), (hand[0] - 10, hand[1] - 24)], 3, 0.8, taper=False,
                         fill="#c8ccd4"))
        top.append(rect(hand[0] - 3, hand[1] - 2, 6, 2.5, 1, fill=c.get("metal", "#8a7a5a")))
    elif wpn in ("spear", "trident", "halberd"):
        top.append(line(hand[0] + 5, hand[1] + 18, hand[0] - 8, hand[1] - 30, stroke="#5a4030", stroke_width=2.4))
        tipx, tipy = hand[0] - 8, hand[1] - 30
        metal = c.get("metal", "#c8ccd4")
        if wpn == "trident":
            for dx in (-4, 0, 4):
                top.append(path(poly_d([(tipx + dx - 1.2, tipy + 3), (tipx + dx - 0.5, tipy - 7), (tipx + dx + 1.2, tipy + 3)]),
                                fill=metal))
            top.append(rect(tipx - 5, tipy + 2, 10, 2.5, 1, fill=metal))
        elif wpn == "halberd":
            top.append(path(poly_d([(tipx, tipy - 8), (tipx + 2, tipy + 4), (tipx - 2, tipy + 4)]), fill=metal))
            top.append(path(smooth_d([(tipx + 1, tipy + 1), (tipx + 11, tipy - 4), (tipx + 12, tipy + 8), (tipx + 1, tipy + 7)]),
                            fill=metal))
        else:
            top.append(path(poly_d([(tipx, tipy - 8), (tipx + 2.5, tipy + 3), (tipx - 2.5, tipy + 3)]), fill=metal))
    elif wpn == "claws":
        for k in range(3):
            top.append(brush([hand, (hand[0] - 5, hand[1] + 1 + k * 2.5), (hand[0] - 9, hand[1] + 4 + k * 3)], 1.8, 0.4,
                             taper=False, fill=acc))
    elif wpn == "orb":
        top.append(circle(hand[0] - 3, hand[1] - 3, 4.5, fill=s.radial([(0, WHITE), (0.5, acc), (1, acc, 0.2)])))
    return body, top


# ---------------------------------------------------------------- spider


def spider(s, pose, c):
    col = c.get("body", INK_MID)
    acc = c["accent"]
    fill = ink_fill(s, col)
    bob = pose.bob * 0.6
    body, top = [], []
    for k in range(4):
        for side in (-1, 1):
            ph = math.sin(pose.p * 2 * math.pi + k * 1.6 + (0 if side > 0 else math.pi)) * 4
            hip = (44 + k * 6, 66 + bob)
            knee = (30 + k * 14 + ph, 52 + bob + (side * 3))
            foot = (22 + k * 18 + ph * 1.3, 89 if side > 0 else 86)
            body.append(brush([hip, knee, foot], 3.2, 1.2, taper=False,
                              fill=fill if side > 0 else darken(col, 0.35)))
    body.append(ellipse(66, 62 + bob, 20, 16, fill=fill))
    body.append(ellipse(40, 66 + bob, 11, 9, fill=fill))
    # markings on the abdomen
    mk = c.get("mark", acc)
    top.append(path(poly_d([(66, 50 + bob), (71, 60 + bob), (66, 72 + bob), (61, 60 + bob)]), fill=mk, opacity=0.85))
    top.append(ellipse(70, 56 + bob, 10, 4, fill=WHITE, opacity=0.08))
    if c.get("crown"):
        top.append(path(poly_d([(32, 58 + bob), (33, 50 + bob), (37, 55 + bob), (40, 47 + bob), (43, 55 + bob), (47, 50 + bob),
                                (48, 58 + bob)]), fill=GOLD, stroke=darken(GOLD, 0.4), stroke_width=0.8))
    for dx, dy in ((-5, -1), (-1, -2.5), (-6, 2), (-2, 1)):
        top.append(eye(36 + dx, 66 + bob + dy, 1.1, acc, s, pose.hurt))
    # fangs
    top.append(brush([(31, 71 + bob), (30, 75 + bob), (32, 78 + bob)], 1.6, 0.4, taper=False, fill="#efe6cf"))
    return body, top


# ---------------------------------------------------------------- serpent


def serpent(s, pose, c):
    col = c.get("body", INK_MID)
    acc = c["accent"]
    fill = ink_fill(s, col)
    body, top = [], []
    ph = pose.p * 2 * math.pi
    pts = []
    for k in range(12):
        u = k / 11
        x = 88 - u * 54
        y = 86 - u * 40 * (u ** 1.3) + math.sin(ph + u * 6) * 4 * (1 - u * 0.6)
        pts.append((x, y))
    ws = [3 + 9 * math.sin(math.pi * min(1, (k / 11) * 1.05)) for k in range(12)]
    ws[-1] = 10
    body.append(path(stroke_d(pts, ws), fill=fill))
    hx, hy = pts[-1]
    body.append(ellipse(hx - 4, hy - 1, 10, 6.5, fill=fill))
    if c.get("hood"):
        body.append(ellipse(hx + 1, hy + 2, 8, 11, fill=darken(col, 0.15)))
    # belly scales
    for k in range(2, 10):
        x, y = pts[k]
        top.append(path("M%.1f %.1f q2 2 4 0" % (x - 2, y + 1), stroke=acc, stroke_width=1, fill="none", opacity=0.6))
    top.append(brush([(hx - 13, hy + 1), (hx - 18, hy + 2), (hx - 21, hy), (hx - 18, hy + 4)], 1.2, 0.5, taper=False,
                     fill=HP))
    top.append(eye(hx - 7, hy - 3, 1.6, acc, s, pose.hurt))
    return body, top


# ---------------------------------------------------------------- golem


def golem(s, pose, c):
    col = c.get("body", "#4a4a52")
    acc = c["accent"]
    fill = ink_fill(s, col)
    bob = pose.bob * 0.8
    lean = 4 if pose.hurt else 0
    body, top = [], []
    rng = random.Random(c.get("seed", 5))

    def blob(cx, cy, r, n, jit, rng_, sy=1.0, sx=1.0):
        pts = []
        for i in range(7):
            a = 2 * math.pi * i / 7 + rng_.uniform(-0.2, 0.2)
            rr = r * (1 + rng_.uniform(-0.15, 0.12))
            pts.append((cx + math.cos(a) * rr * sx * 1.05, cy + math.sin(a) * rr * sy))
        return poly_d(pts)
    # legs
    for ph, sh in ((1, 0.3), (-1, 0)):
        sw = pose.sw * ph * 4
        body.append(path(blob(48 + sw + ph * 6, 82, 8, 6, 0.15, rng, sy=1.1), fill=darken(col, sh)))
    body.append(path(blob(66, 50 + bob, 11, 7, 0.18, rng), fill=darken(col, 0.3)))  # back arm
    body.append(path(blob(50 + lean, 54 + bob, 21, 9, 0.14, rng, sy=0.95), fill=fill))  # torso
    body.append(path(blob(40 + lean, 30 + bob, 9.5, 7, 0.12, rng), fill=fill))  # head
    fist = (28 + pose.sw * 3, 70 + bob)
    body.append(path(blob(34, 50 + bob, 9, 7, 0.18, rng), fill=fill))  # shoulder
    body.append(path(blob(fist[0], fist[1], 9.5, 7, 0.2, rng), fill=fill))  # fist
    # cracks glowing
    crack = c.get("crack", acc)
    for k in range(c.get("cracks", 4)):
        x0 = 40 + rng.uniform(-10, 14)
        y0 = 46 + bob + rng.uniform(-8, 12)
        d = "M%.1f %.1f l%.1f %.1f l%.1f %.1f l%.1f %.1f" % (x0, y0, rng.uniform(2, 5), rng.uniform(3, 6), rng.uniform(-4, 2),
                                                            rng.uniform(3, 5), rng.uniform(1, 4), rng.uniform(2, 4))
        top.append(path(d, fill="none", stroke=crack, stroke_width=1.6, opacity=0.9, stroke_linecap="round"))
    if c.get("moss"):
        for k in range(4):
            top.append(ellipse(42 + k * 8, 44 + bob - (k % 2) * 3, 4, 2, fill=c["moss"], opacity=0.9))
    top.append(eye(36 + lean, 30 + bob, 1.8, acc, s, pose.hurt))
    top.append(eye(43 + lean, 30 + bob, 1.6, acc, s, pose.hurt))
    if c.get("crown"):
        top.append(path(poly_d([(32, 24 + bob), (33, 14 + bob), (37, 20 + bob), (40, 11 + bob), (43, 20 + bob), (47, 14 + bob),
                                (48, 24 + bob)]), fill=GOLD, stroke=darken(GOLD, 0.4), stroke_width=0.8))
    return body, top


# ---------------------------------------------------------------- tree demon


def tree(s, pose, c):
    col = c.get("body", "#3b3128")
    acc = c["accent"]
    fill = ink_fill(s, col)
    bob = pose.bob * 0.5
    sway = math.sin(pose.p * 2 * math.pi) * 3
    body, top = [], []
    rng = random.Random(9)
    # roots as legs
    for k, x in enumerate((36, 46, 58, 66)):
        dx = sway * (1 if k % 2 else -1) * 0.6
        body.append(brush([(50, 74), (x + dx, 84), (x - 4 + dx * 1.5, 90)], 5, 1.2, taper=False, fill=darken(col, 0.2 * (k % 2))))
    body.append(path(smooth_d([(40, 80), (38, 50 + bob), (42, 28 + bob), (58, 26 + bob), (62, 50 + bob), (62, 80)]), fill=fill))
    # branch arms
    for side, y in ((-1, 44), (1, 40)):
        base = (50 + side * 10, y + bob)
        elbow = (50 + side * 22, y - 6 + sway * side + bob)
        tip = (50 + side * 28, y - 18 + sway + bob)
        body.append(brush([base, elbow, tip], 5, 1.0, taper=False, fill=fill))
        body.append(brush([elbow, (elbow[0] + side * 8, elbow[1] - 2)], 2.5, 0.6, taper=False, fill=fill))
    # leaf crown
    leaf = c.get("leaf", "#3f5a3a")
    for k in range(6):
        lx = 36 + k * 6 + rng.uniform(-3, 3)
        ly = 20 + bob + rng.uniform(-4, 4) + (abs(k - 2.5) * 2)
        top.append(path(blob(lx, ly, 7, 7, 0.3, rng), fill=leaf, opacity=0.85))
    # bark lines
    for k in range(3):
        top.append(path("M%.1f %.1f q-2 8 0 16" % (45 + k * 5, 52 + bob), stroke=darken(col, 0.5), stroke_width=1,
                        fill="none"))
    # face
    top.append(eye(45, 40 + bob, 2.0, acc, s, pose.hurt))
    top.append(eye(54, 40 + bob, 1.8, acc, s, pose.hurt))
    top.append(path("M44 48 q6 %d 12 0" % (4 if not pose.hurt else -2), stroke=acc, stroke_width=1.4, fill="none",
                    transform="translate(0 %.1f)" % bob))
    return body, top


# ---------------------------------------------------------------- wisp


def wisp(s, pose, c):
    col = c.get("body", INK_MID)
    acc = c["accent"]
    fill = ink_fill(s, col)
    ph = pose.p * 2 * math.pi
    y = 46 + math.sin(ph) * 3
    body, top = [], []
    # trailing tail curling away to the right
    pts = [(44, y), (58, y + 10), (70, y + 14 + math.sin(ph + 1) * 4), (84, y + 8 + math.sin(ph + 2) * 5),
           (92, y - 2 + math.sin(ph + 3) * 4)]
    body.append(path(stroke_d(pts, [26, 20, 13, 7, 1.5]), fill=fill))
    body.append(circle(42, y - 2, 14, fill=fill))
    # arms as wisps
    for k in (-1, 1):
        a = (36, y + 4)
        b = (26 + k * 2, y + 12 + math.sin(ph + k) * 3)
        cc = (20, y + 6 + k * 4 + math.sin(ph + k) * 4)
        body.append(brush([a, b, cc], 4.5, 0.6, taper=False, fill=fill))
    if c.get("shards"):
        for k in range(5):
            a = 200 + k * 35
            p = arc_pt(42, y - 2, 14, a)
            q = arc_pt(42, y - 2, 22 + (k % 2) * 4, a)
            top.append(path(poly_d([arc_pt(42, y - 2, 13, a - 8), q, arc_pt(42, y - 2, 13, a + 8)]), fill=c["shards"],
                            stroke=WHITE, stroke_width=0.6, opacity=0.9))
    top.append(circle(42, y, 18, fill=s.radial([(0, acc, 0.35), (1, acc, 0)])))
    top.append(eye(36, y - 3, 1.9, acc, s, pose.hurt))
    top.append(eye(44, y - 3, 1.7, acc, s, pose.hurt))
    return body, top, 91
