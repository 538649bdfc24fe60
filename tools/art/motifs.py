"""Pictures inside icons, each in a 100 x 100 box: the ten skills, the
equipment of the common props, the attributes and the fragment marks."""

import math
import random

from svgkit import (g, circle, ellipse, rect, path, line, poly_d, smooth_d, blob, star_pts, arc_pt, brush, crescent_d,
                    curve_pts, mix, lighten, darken, GOLD, GOLD_LIGHT, GOLD_DARK, ICE, FIRE, POISON, THUNDER, VOID,
                    SWORD, WIND, SOUL, WHITE, INK, HP, JADE, JADE_LIGHT, ROBE)
import fx

SKILL_COLOR = {"yujian": SWORD, "tianlei": THUNDER, "taiji": GOLD, "feilai": FIRE, "xukong": VOID, "pohun": SOUL,
               "liehuo": FIRE, "hanbing": ICE, "dutan": POISON, "qigong": WIND}
# the plate colour behind each skill's picture: a deep shade of its element
SKILL_PLATE = {"yujian": "#2c3a58", "tianlei": "#2e2450", "taiji": "#2a2420", "feilai": "#4a2216", "xukong": "#221a4a",
               "pohun": "#203048", "liehuo": "#52200f", "hanbing": "#15384a", "dutan": "#1e3a16", "qigong": "#1c3c2c"}


def skill(s, name):
    c = SKILL_COLOR[name]
    glow = s.glow(2.2, 1.3)
    if name == "yujian":
        out = []
        for i, (x, y) in enumerate([(18, 70), (30, 80), (22, 56)]):
            a = -40
            ln = 62 if i == 0 else 44
            tip = (x + math.cos(math.radians(a)) * ln, y + math.sin(math.radians(a)) * ln)
            out.append(line(x - 8, y + 7, tip[0], tip[1], stroke=c, stroke_width=10 if i == 0 else 6, opacity=0.25))
            out.append(path(poly_d([(x + 3, y + 3), (tip[0] - 2, tip[1] + 4), tip, (tip[0] - 4, tip[1] + 2), (x - 3, y - 3)]),
                            fill=WHITE if i == 0 else lighten(c, 0.1), stroke="#6a7890", stroke_width=1))
            out.append(line(x - 5, y - 5, x + 5, y + 5, stroke=GOLD, stroke_width=4, stroke_linecap="round"))
            out.append(line(x, y, x - 8, y + 8, stroke="#4a3226", stroke_width=4, stroke_linecap="round"))
        return g(out, filter=glow)
    if name == "tianlei":
        cloud = g([circle(34, 32, 14, fill="#5a5080"), circle(52, 26, 17, fill="#5a5080"), circle(68, 34, 13, fill="#5a5080"),
                   ellipse(50, 40, 30, 10, fill="#4a4070")])
        bolt = path(poly_d([(56, 40), (40, 64), (52, 64), (38, 92), (66, 58), (53, 58), (64, 40)]), fill=lighten(c, 0.45),
                    stroke=WHITE, stroke_width=1.5)
        return g([cloud, g([bolt], filter=glow)])
    if name == "taiji":
        return g([circle(50, 50, 40, fill="none", stroke=GOLD, stroke_width=3),
                  g([fx.yin_yang(50, 50, 32, rot=90)], filter=glow)])
    if name == "feilai":
        tail = [brush([(70, 32), (46, 56), (16, 86)], 34, 2, taper=False, fill="#c3341c", opacity=0.9),
                brush([(70, 32), (48, 54), (26, 76)], 22, 2, taper=False, fill=FIRE),
                brush([(70, 32), (52, 50), (38, 64)], 12, 1, taper=False, fill="#ffd27a")]
        rock = path(blob(70, 32, 15, 8, 0.15, random.Random(2)), fill="#4a2a1c", stroke="#ffb36b", stroke_width=2)
        return g([g(tail, filter=glow), rock])
    if name == "xukong":
        return g([circle(50, 50, 38, fill=s.radial([(0, "#05030d"), (0.6, "#22164a"), (1, VOID, 0.6)])),
                  g([path(crescent_d(50, 50, 28, a, a + 160, 9), fill=lighten(VOID, 0.35)) for a in (0, 120, 240)],
                    opacity=0.85),
                  g([path(poly_d([(50, 30), (62, 46), (56, 68), (44, 68), (38, 46)]), fill=lighten(VOID, 0.2),
                          stroke="#e6dcff", stroke_width=1.5)], filter=glow)])
    if name == "pohun":
        pts = star_pts(50, 50, 38, 10, 4, rot=-math.pi / 4)
        return g([circle(50, 50, 30, fill=c, opacity=0.2),
                  g([path(poly_d(pts), fill="#c9d3e6", stroke="#2c3240", stroke_width=2),
                     circle(50, 50, 7, fill="#6f86d8", stroke=WHITE, stroke_width=1.5)], filter=glow)])
    if name == "liehuo":
        out = [circle(50, 50, 30, fill="none", stroke=FIRE, stroke_width=2, stroke_dasharray="6 5", opacity=0.7)]
        for i in range(3):
            p = arc_pt(50, 50, 30, -90 + i * 120)
            out.append(circle(p[0], p[1], 12, fill=s.radial([(0, "#fff2c0"), (0.45, FIRE), (1, "#c3341c")])))
        out.append(circle(50, 50, 8, fill=ROBE, opacity=0.8))
        return g(out, filter=glow)
    if name == "hanbing":
        return g([line(20, 80, 66, 34, stroke=lighten(c, 0.2), stroke_width=6),
                  path(poly_d([(60, 28), (84, 16), (72, 40), (66, 34)]), fill=WHITE, stroke=c, stroke_width=2),
                  path(poly_d([(22, 78), (14, 66), (30, 70)]), fill=c), path(poly_d([(22, 78), (34, 86), (30, 70)]), fill=c),
                  g([path(poly_d(star_pts(70, 64, 12, 3, 6)), fill=WHITE)], opacity=0.8)], filter=glow)
    if name == "dutan":
        pool = ellipse(50, 72, 36, 14, fill=s.radial([(0, "#b9f27a"), (1, darken(POISON, 0.3))]))
        skull = g([circle(50, 40, 17, fill=lighten(POISON, 0.4)), rect(41, 48, 18, 12, 4, fill=lighten(POISON, 0.4)),
                   circle(43, 40, 5, fill="#1a2a10"), circle(57, 40, 5, fill="#1a2a10"),
                   rect(45, 54, 3, 5, 1, fill="#1a2a10"), rect(52, 54, 3, 5, 1, fill="#1a2a10")])
        bub = [circle(28, 64, 4, fill=lighten(POISON, 0.5)), circle(72, 60, 5, fill=lighten(POISON, 0.5))]
        return g([pool, g([skull], filter=glow)] + bub)
    if name == "qigong":
        arcs = [path(crescent_d(22, 50, r, -60, 60, w), fill=lighten(c, 0.2), opacity=op)
                for r, w, op in ((62, 12, 1), (50, 9, 0.75), (38, 7, 0.5))]
        palm = g([ellipse(40, 52, 13, 15, fill=c)] + [
            brush([(48, 52 + dy), (58, 52 + dy * 1.2), (66, 52 + dy * 1.4)], 7, 5, taper=False, fill=c)
            for dy in (-12, -4, 4, 12)] + [brush([(38, 62), (44, 74), (50, 78)], 7, 5, taper=False, fill=c)])
        return g(arcs + [g([palm], filter=glow)])
    raise KeyError(name)


# ---------------------------------------------------------------- equipment

METAL = "#b8c0cc"
WOOD = "#a0703a"
CLOTH = "#d8cfb8"


def item(s, kind, col, rng):
    """kind: the shape; col: its main colour."""
    dk = darken(col, 0.45)
    sw = dict(stroke=dk, stroke_width=2.2)
    if kind == "robe":
        return g([path(poly_d([(38, 18), (62, 18), (86, 36), (76, 48), (68, 42), (70, 86), (30, 86), (32, 42), (24, 48),
                               (14, 36)]), fill=col, **sw),
                  path("M38 18 L50 40 L62 18", fill="none", stroke=dk, stroke_width=2.5),
                  rect(32, 50, 36, 6, 2, fill=darken(col, 0.3))])
    if kind == "shoes":
        shoe = path(smooth_d([(20, 70), (22, 50), (40, 46), (48, 60), (80, 64), (84, 78), (24, 80)]), fill=col, **sw)
        return g([shoe, path("M28 64 Q40 58 50 64", fill="none", stroke=dk, stroke_width=2),
                  path(smooth_d([(22, 82), (84, 80), (84, 86), (22, 88)]), fill=dk)])
    if kind == "boots":
        boot = path(poly_d([(34, 14), (58, 14), (58, 60), (84, 66), (86, 84), (30, 84)]), fill=col, **sw)
        return g([boot, rect(30, 22, 30, 7, 2, fill=lighten(col, 0.3)),
                  path("M60 52 Q72 40 82 44", fill="none", stroke=lighten(col, 0.4), stroke_width=3),
                  rect(28, 82, 60, 6, 2, fill=dk)])
    if kind in ("sword", "woodsword"):
        bl = WOOD if kind == "woodsword" else col
        return g([path(poly_d([(24, 72), (72, 24), (84, 16), (78, 30), (30, 78)]), fill=bl, **sw),
                  line(30, 72, 74, 28, stroke=WHITE, stroke_width=1.5, opacity=0.6),
                  line(18, 64, 38, 84, stroke=GOLD if kind != "woodsword" else dk, stroke_width=6, stroke_linecap="round"),
                  line(26, 76, 14, 88, stroke="#4a3226", stroke_width=6, stroke_linecap="round"),
                  circle(12, 90, 4, fill=GOLD)])
    if kind == "saber":
        return g([path(smooth_d([(26, 74), (60, 36), (84, 14), (76, 40), (34, 80)]), fill=col, **sw),
                  line(20, 66, 40, 86, stroke=GOLD, stroke_width=6, stroke_linecap="round"),
                  line(28, 78, 14, 92, stroke="#4a3226", stroke_width=6, stroke_linecap="round")])
    if kind == "armor":
        body = path(poly_d([(30, 18), (70, 18), (84, 32), (76, 50), (74, 84), (26, 84), (24, 50), (16, 32)]), fill=col, **sw)
        scales = [path("M%d %d q6 6 12 0" % (x, y), fill="none", stroke=dk, stroke_width=1.6)
                  for y in range(40, 82, 9) for x in range(30, 70, 12)]
        return g([body] + scales + [path("M40 18 Q50 30 60 18", fill="none", stroke=dk, stroke_width=2.5)])
    if kind == "bracer":
        return g([path(poly_d([(28, 24), (72, 30), (70, 76), (30, 70)]), fill=col, **sw),
                  line(30, 38, 71, 43, stroke=dk, stroke_width=2), line(30, 58, 70, 63, stroke=dk, stroke_width=2),
                  circle(50, 50, 5, fill=GOLD)])
    if kind == "hat":
        return g([path(poly_d([(8, 66), (50, 22), (92, 66)]), fill=col, **sw),
                  path("M30 50 L50 22 L70 50", fill="none", stroke=dk, stroke_width=1.5),
                  ellipse(50, 66, 42, 6, fill=dk), circle(50, 22, 4, fill=dk)])
    if kind == "mirror":
        return g([circle(50, 46, 30, fill=col, **sw), circle(50, 46, 22, fill=s.radial([(0, WHITE), (1, lighten(col, 0.3))]),
                                                            stroke=dk, stroke_width=1.5),
                  path("M38 36 L46 30", stroke=WHITE, stroke_width=3, stroke_linecap="round"),
                  brush([(50, 76), (48, 84), (52, 92)], 5, 3, taper=False, fill=HP)])
    if kind == "hairpin":
        return g([line(22, 80, 74, 28, stroke=col, stroke_width=6, stroke_linecap="round"),
                  circle(74, 28, 10, fill=lighten(col, 0.2), **sw),
                  brush([(70, 36), (64, 52), (66, 64)], 4, 2, taper=False, fill=HP),
                  circle(66, 66, 4, fill=GOLD)])
    if kind == "talisman":
        return g([rect(32, 12, 36, 76, 3, fill="#f0d060", stroke="#8a6a20", stroke_width=2),
                  path("M50 22 L50 78 M40 30 L60 30 M42 44 Q50 38 58 44 Q50 50 42 56 Q50 62 58 58 M40 70 L60 70",
                       fill="none", stroke=col, stroke_width=3, stroke_linecap="round")])
    if kind == "bell":
        return g([path(smooth_d([(30, 72), (32, 44), (50, 24), (68, 44), (70, 72)]), fill=col, **sw),
                  rect(24, 70, 52, 8, 3, fill=darken(col, 0.2), **sw), circle(50, 84, 6, fill=dk),
                  path("M44 16 Q50 6 56 16", fill="none", stroke=dk, stroke_width=3)])
    if kind == "pendant":
        return g([path("M30 14 Q50 34 70 14", fill="none", stroke=HP, stroke_width=2.5),
                  circle(50, 56, 24, fill=col, **sw), circle(50, 56, 8, fill=darken(col, 0.2)),
                  brush([(50, 80), (48, 88), (52, 96)], 5, 3, taper=False, fill=HP)])
    if kind == "crown":
        return g([path(poly_d([(18, 74), (20, 36), (34, 52), (50, 24), (66, 52), (80, 36), (82, 74)]), fill=col, **sw),
                  rect(18, 70, 64, 10, 3, fill=darken(col, 0.15), **sw),
                  circle(50, 58, 6, fill=HP), circle(32, 64, 4, fill=JADE_LIGHT), circle(68, 64, 4, fill=JADE_LIGHT)])
    if kind == "bracelet":
        return g([ellipse(50, 52, 34, 26, fill="none", stroke=col, stroke_width=12),
                  ellipse(50, 52, 34, 26, fill="none", stroke=WHITE, stroke_width=2, opacity=0.5, stroke_dasharray="20 60")])
    if kind == "orb":
        return g([circle(50, 50, 32, fill=s.radial([(0, WHITE), (0.4, col), (1, dk)], cx=0.4, cy=0.35)),
                  g([fx.yin_yang(50, 50, 12, rot=20)], opacity=0.7)])
    if kind == "pill":
        return g([rect(30, 54, 40, 30, 8, fill="#7a3a2a", **sw), ellipse(50, 54, 20, 6, fill="#5a2a1e"),
                  circle(50, 36, 15, fill=s.radial([(0, "#fff2c0"), (0.5, col), (1, dk)], cx=0.4, cy=0.35)),
                  path(poly_d(star_pts(56, 30, 5, 1.2, 4)), fill=WHITE)])
    if kind == "chainmail":
        body = path(poly_d([(30, 18), (70, 18), (84, 32), (76, 50), (74, 84), (26, 84), (24, 50), (16, 32)]), fill=col, **sw)
        rings = [circle(x, y, 3.5, fill="none", stroke=dk, stroke_width=1.4) for y in range(30, 82, 8)
                 for x in range(30 + (y // 8 % 2) * 4, 72, 8)]
        return g([body] + rings)
    raise KeyError(kind)


EQUIP = {
    # res: (shape, colour)
    "buyi": ("robe", CLOTH), "maxie": ("shoes", "#c8a868"), "mujian": ("woodsword", WOOD), "tiejia": ("armor", "#8a8f98"),
    "qingxue": ("boots", "#7ab0a0"), "huwan": ("bracer", "#9a6a40"), "zhuli": ("hat", "#c8b070"),
    "tiejian": ("sword", METAL), "pijia": ("armor", "#8a5a34"), "tongjing": ("mirror", "#c89050"),
    "yuzan": ("hairpin", JADE_LIGHT), "huoxinfu": ("talisman", "#b03020"), "hushenfu": ("talisman", "#2050a0"),
    "tongling": ("bell", "#c89050"), "qingfeng": ("sword", "#a8e8e0"), "suozijia": ("chainmail", "#9aa0aa"),
    "zhuifeng": ("boots", "#5ab0e0"), "liuyunpao": ("robe", "#b8d8f0"), "huxinjing": ("mirror", "#6a7a8a"),
    "linghupei": ("pendant", "#e8e0f0"), "dingshenfu": ("talisman", "#1a1a60"), "chiyandao": ("saber", "#ff7a4a"),
    "lingbolv": ("shoes", "#9ad0f0"), "zijinguan": ("crown", "#c070d0"), "hanyuzhuo": ("bracelet", "#a8f0e8"),
    "qiankunpao": ("robe", "#e8d070"), "taixujian": ("sword", "#d8c8ff"), "tayunxue": ("boots", "#f0f0ff"),
    "jinsiruanjia": ("chainmail", GOLD), "zhenhunling": ("bell", "#d9a441"), "hunyuanzhu": ("orb", "#9a6aff"),
    "huanhundan": ("pill", "#ff6a4a"),
}


# ---------------------------------------------------------------- attributes

ATTR = {"jingang": "#d9a441", "lingbo": "#7ac8f0", "changchun": "#7bd64a", "danxin": "#d24b3c", "wudao": "#b98cff"}


def attribute(s, name):
    col = ATTR[name]
    glow = s.glow(2, 1.2)
    if name == "jingang":  # vajra body: a shield with a vajra mark
        return g([path(smooth_d([(50, 12), (82, 24), (78, 60), (50, 88), (22, 60), (18, 24)]), fill=col,
                       stroke=darken(col, 0.5), stroke_width=3),
                  g([path("M50 28 L50 72 M38 34 L50 46 L62 34 M38 66 L50 54 L62 66", fill="none", stroke=WHITE,
                          stroke_width=5, stroke_linecap="round")], filter=glow)])
    if name == "lingbo":  # light steps over waves
        waves = [path("M12 %d Q25 %d 38 %d T64 %d T90 %d" % (y, y - 8, y, y, y), fill="none", stroke=col, stroke_width=4)
                 for y in (66, 80)]
        steps = [ellipse(36, 40, 9, 14, fill=WHITE, transform="rotate(-20 36 40)"),
                 ellipse(62, 28, 9, 14, fill=WHITE, transform="rotate(-20 62 28)")]
        return g(waves + [g(steps, filter=glow, opacity=0.9)])
    if name == "changchun":  # evergreen leaf
        return g([g([path("M50 88 Q20 60 30 30 Q48 10 72 16 Q84 50 50 88 Z", fill=col, stroke=darken(col, 0.5),
                          stroke_width=3)], filter=glow),
                  path("M50 84 Q52 50 68 22", fill="none", stroke=darken(col, 0.5), stroke_width=3),
                  path("M54 60 L38 50 M58 46 L44 36 M56 70 L70 58", stroke=darken(col, 0.5), stroke_width=2)])
    if name == "danxin":  # a red heart of cinnabar
        heart = path("M50 84 C20 62 10 42 24 28 C36 16 48 24 50 34 C52 24 64 16 76 28 C90 42 80 62 50 84 Z", fill=col,
                     stroke=darken(col, 0.5), stroke_width=3)
        return g([g([heart], filter=glow), ellipse(36, 36, 6, 4, fill=WHITE, opacity=0.6)])
    if name == "wudao":  # lotus of insight
        petals = []
        for a in (-60, -30, 0, 30, 60):
            petals.append(ellipse(50, 46, 10, 26, fill=lighten(col, 0.2), stroke=darken(col, 0.4), stroke_width=2,
                                  transform="rotate(%d 50 70)" % a))
        return g([g(petals, filter=glow), ellipse(50, 74, 30, 6, fill=darken(col, 0.3)), circle(50, 30, 5, fill=WHITE)])
    raise KeyError(name)


# ---------------------------------------------------------------- fragment marks

def frag_mark(s, attr):
    """Small badge of the attribute a fragment pays for."""
    if attr == "shanghai":  # damage: crossed blades
        return g([line(30, 70, 70, 30, stroke=WHITE, stroke_width=6, stroke_linecap="round"),
                  line(30, 30, 70, 70, stroke=WHITE, stroke_width=6, stroke_linecap="round")])
    if attr == "baoji":  # critical rate: a star burst
        return path(poly_d(star_pts(50, 50, 30, 12, 5)), fill="#ffe27a")
    if attr == "baoshang":  # critical damage: a burst with a drop of blood
        return g([path(poly_d(star_pts(50, 50, 32, 18, 8)), fill="#ff7a5a"), circle(50, 50, 9, fill=WHITE)])
    if attr == "lengque":  # cool-down: an hourglass
        return g([path("M32 22 L68 22 L52 50 L68 78 L32 78 L48 50 Z", fill="#bfe8ff", stroke=WHITE, stroke_width=3)])
    raise KeyError(attr)
