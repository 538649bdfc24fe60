"""Pickups on the battle ground: the experience gem and the plates under
prop drops (the drop's own sprite is its icon, set when it drops)."""

import math

from svgkit import Svg, g, circle, ellipse, path, poly_d, star_pts, lighten, darken, EXP, GOLD, GOLD_LIGHT, WHITE

PICK = "Pickups"

RARITY = {"green": "#5fd06a", "blue": "#4aa8ff", "purple": "#b36aff", "super": GOLD}


def gem(t):
    w = 32
    s = Svg(w, w)
    c = w / 2
    tw = 0.5 + 0.5 * math.sin(t * 2 * math.pi)
    parts = [circle(c, c, 15, fill=s.radial([(0, EXP, 0.6 + 0.2 * tw), (1, EXP, 0)]))]
    top, right, bot, left = (c, c - 11), (c + 7.5, c), (c, c + 11), (c - 7.5, c)
    parts.append(path(poly_d([top, right, bot, left]), fill=EXP, stroke=darken(EXP, 0.45), stroke_width=1))
    parts.append(path(poly_d([top, right, (c, c)]), fill=lighten(EXP, 0.55)))
    parts.append(path(poly_d([left, bot, (c, c)]), fill=darken(EXP, 0.2)))
    sx, sy = c - 3 + 7 * t, c - 6
    parts.append(path(poly_d(star_pts(c + 5, c - 7, 3 + 2.5 * tw, 0.7, 4)), fill=WHITE, opacity=0.6 + 0.4 * tw))
    s.add(g(parts))
    return s


def plate(col, t=0.0, size=64):
    s = Svg(size, size)
    c = size / 2
    k = size / 64
    parts = [ellipse(c, c + 6 * k, 27 * k, 12 * k, fill=s.radial([(0, col, 0.7), (1, col, 0)])),
             ellipse(c, c + 6 * k, 22 * k, 9 * k, fill="none", stroke=lighten(col, 0.3), stroke_width=2 * k, opacity=0.9),
             path("M%.1f %.1f L%.1f %.1f L%.1f %.1f L%.1f %.1f Z" % (c - 14 * k, c + 6 * k, c - 6 * k, c - 28 * k,
                                                                   c + 6 * k, c - 28 * k, c + 14 * k, c + 6 * k),
                  fill=s.linear([(0, col, 0), (1, col, 0.35)], 0, 0, 0, 1))]
    for i in range(3):
        a = i * 120 + t * 120
        x = c + math.cos(math.radians(a)) * 18 * k
        y = c + 6 * k + math.sin(math.radians(a)) * 7 * k
        parts.append(path(poly_d(star_pts(x, y - 6 * k, 3 * k, 0.8 * k, 4)), fill=WHITE, opacity=0.85))
    s.add(g(parts))
    return s


def build(reg):
    for i in range(4):
        reg.add("sprites/pickup/jingyan_%d" % i, gem(i / 4), 32, 32, PICK,
                "experience gem: the gem itself is 0.35 units, the picture 0.5 with its glow",
                anim='loop 0..3 at 6 fps (twinkle)')
    for name, col in RARITY.items():
        for i in range(2):
            use = ("glow plate under a super prop drop (propitem)" if name == "super" else
                   "glow plate under a common prop drop (%s: %s)" % (
                       {"green": "LveProp, rarity 1", "blue": "LanProp, rarity 2", "purple": "ZiProp, rarity 3"}[name],
                       name))
            reg.add("sprites/pickup/plate_%s_%d" % (name, i), plate(col, i / 2), 64, 64, PICK,
                    use + "; the icon (0.6 units) sits on it, 0.1 units above its centre",
                    anim="loop 0..1 at 3 fps")
