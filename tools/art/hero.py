"""The hero in pale robes, one variant per weapon, facing left; the blade
swing arcs; the large weapon pictures of the weapon panel."""

import math

from svgkit import (Svg, g, circle, ellipse, rect, path, line, poly_d, smooth_d, brush, arc_pt, star_pts, mix,
                    lighten, darken, ROBE, INK, GOLD, GOLD_LIGHT, GOLD_DARK, WHITE, HP)
import fx

HERO = "Hero"
UI = "UI"

# weapon res -> (blade colour, glow colour, guard colour, ribbon colour)
WEAPONS = {
    "qinggang": ("#b8eadf", "#7fd8c4", "#a07a40", "#3f8f6e"),
    "chixiao": ("#ff9a7a", "#ff5a3a", "#3a2420", "#d24b3c"),
    "zhanlu": ("#9fb4ff", "#5a78ff", "#2a2f48", "#3a4a9a"),
    "xuanyuan": ("#ffe7a0", "#ffc440", "#d9a441", "#d9a441"),
}
ORDER = ["qinggang", "chixiao", "zhanlu", "xuanyuan"]

OUTLINE = "#1d1a22"


def blade(s, hand, angle, length, wcol, sup_glow=True, width=3.2):
    """A sword from the hand at the given angle (degrees, 0 = +x)."""
    bc, gc, guard, _ = wcol
    a = math.radians(angle)
    ux, uy = math.cos(a), math.sin(a)
    nx, ny = -uy, ux
    hx, hy = hand
    tip = (hx + ux * length, hy + uy * length)
    base = (hx + ux * 3, hy + uy * 3)
    w = width / 2
    parts = []
    if sup_glow:
        parts.append(line(base[0], base[1], tip[0], tip[1], stroke=gc, stroke_width=width * 3.2, opacity=0.35,
                          stroke_linecap="round", filter=s.blur(1.6)))
    pts = [(base[0] + nx * w, base[1] + ny * w), (tip[0] - ux * 4 + nx * w, tip[1] - uy * 4 + ny * w), tip,
           (tip[0] - ux * 4 - nx * w, tip[1] - uy * 4 - ny * w), (base[0] - nx * w, base[1] - ny * w)]
    parts.append(path(poly_d(pts), fill=bc, stroke=darken(bc, 0.5), stroke_width=0.6))
    parts.append(line(base[0], base[1], tip[0] - ux * 3, tip[1] - uy * 3, stroke=WHITE, stroke_width=0.7, opacity=0.8))
    # guard and grip
    g0 = (base[0] + nx * 4.2, base[1] + ny * 4.2)
    g1 = (base[0] - nx * 4.2, base[1] - ny * 4.2)
    parts.append(line(g0[0], g0[1], g1[0], g1[1], stroke=guard, stroke_width=2.2, stroke_linecap="round"))
    pm = (hx - ux * 5, hy - uy * 5)
    parts.append(line(base[0], base[1], pm[0], pm[1], stroke="#3b2a22", stroke_width=2.2, stroke_linecap="round"))
    parts.append(circle(pm[0], pm[1], 1.5, fill=guard))
    return "".join(parts)


def hero_frame(res, mode, t):
    """mode: idle, move, attack; t: 0..1 through the cycle."""
    wcol = WEAPONS[res]
    ribbon = wcol[3]
    px = 96
    s = Svg(px, px)
    parts = [ellipse(50, 91, 17, 3.2, fill="#000000", opacity=0.4)]
    bob = 0.0
    sw = 0.0
    if mode == "move":
        bob = -abs(math.sin(t * 2 * math.pi)) * 3.0
        sw = math.sin(t * 2 * math.pi)
    elif mode == "idle":
        bob = -math.sin(t * 2 * math.pi) * 0.8
    robe_shade = s.linear([(0, WHITE), (0.5, ROBE), (1, "#b9b4c4")], 0, 0, 1, 1)
    fig = []
    # far sleeve / back arm
    fig.append(path(smooth_d([(56, 40 + bob), (66, 46 + bob), (68 + sw * 2, 58 + bob), (62, 60 + bob), (56, 50 + bob)]),
                    fill="#c9c4d2", stroke=OUTLINE, stroke_width=1.1))
    # legs under the robe hem (feet show)
    for ph in (1, -1):
        fx_ = 48 + ph * 4 + sw * ph * 4
        fig.append(ellipse(fx_ - 2, 89, 4.2, 2.0, fill="#2a2430"))
    # robe: flared, hem swings with the step
    hem = 88 + bob * 0.3
    fig.append(path(smooth_d([(42, 36 + bob), (58, 36 + bob), (62, 56 + bob), (68 - sw * 2, hem), (50, hem + 1.5),
                              (32 - sw * 2, hem), (38, 56 + bob)]), fill=robe_shade, stroke=OUTLINE, stroke_width=1.2))
    # robe fold lines
    fig.append(path("M47 %.1f Q45 70 43 %.1f" % (50 + bob, hem - 1), stroke="#a9a3b8", stroke_width=0.9, fill="none"))
    fig.append(path("M54 %.1f Q56 70 59 %.1f" % (50 + bob, hem - 1), stroke="#a9a3b8", stroke_width=0.9, fill="none"))
    # collar (crossed) and sash
    fig.append(path("M44 %.1f L50 %.1f L56 %.1f" % (36 + bob, 46 + bob, 36 + bob), stroke="#6a6478", stroke_width=1.4,
                    fill="none"))
    fig.append(rect(39, 49 + bob, 22, 4.5, 1.5, fill="#2f3440", stroke=OUTLINE, stroke_width=0.6))
    fig.append(path(poly_d([(58, 52 + bob), (64, 64 + bob + sw), (61, 65 + bob + sw), (56, 54 + bob)]), fill=ribbon))
    # head
    hx, hy = 48, 25 + bob
    fig.append(circle(hx, hy, 8.3, fill="#f3e6d6", stroke=OUTLINE, stroke_width=1.1))
    # hair: dark with a topknot, falling down the back
    fig.append(path(smooth_d([(hx - 7, hy - 2), (hx - 4, hy - 8.5), (hx + 4, hy - 9), (hx + 8.5, hy - 3), (hx + 10, hy + 8),
                              (hx + 7, hy + 14), (hx + 5, hy + 4), (hx + 1, hy - 3), (hx - 4, hy - 3)]),
                    fill="#17141c"))
    fig.append(circle(hx + 1, hy - 10.5, 3.4, fill="#17141c"))
    fig.append(rect(hx - 2.5, hy - 9.5, 7, 1.8, 0.8, fill=ribbon))
    fig.append(path(poly_d([(hx + 4, hy - 9), (hx + 12, hy - 6 + sw), (hx + 11, hy - 4 + sw), (hx + 4, hy - 7.5)]),
                    fill=ribbon))
    # face, looking left
    fig.append(ellipse(hx - 4.2, hy + 0.5, 1.0, 1.3, fill="#1d1a22"))
    fig.append(path("M%.1f %.1f l-2.4 -0.6" % (hx - 3, hy - 2.2), stroke="#1d1a22", stroke_width=0.8))
    # front arm and sword
    if mode == "attack":
        # wind-up behind the head, strike forward-down, follow through, recover
        angles = [-120, -175, 150, 165]
        ang = angles[min(3, int(t * 4))]
        hand = [(54, 30), (38, 36), (36, 48), (40, 50)][min(3, int(t * 4))]
        hand = (hand[0], hand[1] + bob)
    else:
        ang = 200 + sw * 3
        hand = (38, 50 + bob)
    sleeve = [(44, 38 + bob), (hand[0] + 2, hand[1] - 3), (hand[0] + 3, hand[1] + 3), (47, 46 + bob)]
    if mode != "attack" or min(3, int(t * 4)) != 0:
        fig.append(blade(s, hand, ang, 30, wcol))
        fig.append(path(smooth_d(sleeve), fill=ROBE, stroke=OUTLINE, stroke_width=1.1))
    else:
        fig.append(path(smooth_d(sleeve), fill=ROBE, stroke=OUTLINE, stroke_width=1.1))
        fig.append(blade(s, hand, ang, 30, wcol))
    fig.append(circle(hand[0], hand[1], 2.2, fill="#f3e6d6", stroke=OUTLINE, stroke_width=0.8))
    parts.append(g(fig))
    s.add(g(parts, transform="scale(%.4f)" % (px / 100.0)))
    return s


def weapon_picture(res, locked=False, size=256):
    wcol = WEAPONS[res]
    s = Svg(size, size)
    k = size / 100.0
    parts = []
    if not locked:
        parts.append(circle(50, 50, 46, fill=s.radial([(0, wcol[1], 0.45), (0.6, wcol[1], 0.12), (1, wcol[1], 0)])))
    sword = blade(s, (26, 76), -45, 70, wcol, sup_glow=not locked, width=7)
    # a longer grip and a tassel for the big picture
    tassel = brush([(22, 80), (18, 88), (14, 96)], 3, 0.8, taper=False, fill=wcol[3])
    grp = g([tassel, sword])
    if locked:
        parts.append(g([grp], filter=_silhouette(s)))
    else:
        parts.append(grp)
        for i in range(5):
            p = arc_pt(50, 50, 30 + (i % 2) * 10, -45 + i * 70)
            parts.append(path(poly_d(star_pts(p[0], p[1], 3, 0.8, 4)), fill=WHITE, opacity=0.85))
    s.add(g(parts, transform="scale(%.4f)" % k))
    return s


def _silhouette(s):
    fid = s.uid("sil")
    s.defs.append('<filter id="%s"><feFlood flood-color="#0d0a0c" flood-opacity="0.85"/>'
                  '<feComposite in2="SourceAlpha" operator="in"/></filter>' % fid)
    return "url(#%s)" % fid


def build(reg):
    for res in ORDER:
        for i in range(2):
            reg.add("sprites/hero/hero_%s_idle_%d" % (res, i), hero_frame(res, "idle", i / 2), 96, 96, HERO,
                    "hero with the %s sword, about 1.2 units tall, faces left at scale 1" % res,
                    anim='"Idel": 0..1 looping at 2 fps')
        for i in range(4):
            reg.add("sprites/hero/hero_%s_move_%d" % (res, i), hero_frame(res, "move", i / 4), 96, 96, HERO,
                    "hero walking (bob)", anim='"Move": 0..3 looping at 8 fps')
        for i in range(4):
            reg.add("sprites/hero/hero_%s_attack_%d" % (res, i), hero_frame(res, "attack", i / 4 + 0.01), 96, 96, HERO,
                    "hero's blade swing", anim='"Attack": 0..3 once at 16 fps (0.25 s), then "Idel" or "Move"')
        glow = WEAPONS[res][1]
        for i in range(4):
            reg.add("sprites/hero/arc_%s_%d" % (res, i), fx.blade_arc(glow, i / 4), 192, 192, HERO,
                    "the blade's bright arc around the hero (centre on the hero); the \"Dao\" area sweeps with it",
                    anim='"Attack": 0..3 once at 16 fps (0.25 s), shown with the hero\'s swing')
        reg.add("sprites/ui/weapon_%s" % res, weapon_picture(res), 256, 256, UI,
                "weapon panel picture of %s (Dao1..Dao4 in weapon order)" % res)
        reg.add("sprites/ui/weapon_%s_locked" % res, weapon_picture(res, True), 256, 256, UI,
                "locked weapon silhouette (Dao_2..Dao_4)")
