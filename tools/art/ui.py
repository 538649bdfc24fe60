"""Menu pictures: the scroll and jade hall. Panels and buttons are small
nine-slice sources with plain corners; icons sit on plates."""

import math

from svgkit import (Svg, g, circle, ellipse, rect, path, line, poly_d, smooth_d, star_pts, arc_pt, brush, blob, mix,
                    lighten, darken, round_plate, PARCH, PARCH_TEXT, LACQ, LACQ_TEXT, GOLD, GOLD_LIGHT, GOLD_DARK, JADE,
                    JADE_DARK, JADE_LIGHT, HP, EXP, WHITE, VOID, ICE, SOUL)
import random

UI = "UI"


def paper_texture(s, seed=3, opacity=0.12):
    fid = s.uid("pt")
    s.defs.append(
        '<filter id="%s" x="0" y="0" width="100%%" height="100%%">'
        '<feTurbulence type="fractalNoise" baseFrequency="0.9" numOctaves="2" seed="%d"/>'
        '<feColorMatrix type="matrix" values="0 0 0 0 0.35  0 0 0 0 0.25  0 0 0 0 0.12  0 0 0 -1.4 1.0"/>'
        '<feComposite in2="SourceAlpha" operator="in"/></filter>' % (fid, seed))
    return fid


def panel_parchment():
    s = Svg(96, 96)
    fill = s.radial([(0, lighten(PARCH, 0.25)), (0.8, PARCH), (1, darken(PARCH, 0.12))], r=0.75)
    s.add(rect(2, 2, 92, 92, 14, fill=fill, stroke="#8a6a3a", stroke_width=3))
    fid = paper_texture(s)
    s.add(rect(4, 4, 88, 88, 12, fill="#000", filter="url(#%s)" % fid, opacity=0.5))
    s.add(rect(9, 9, 78, 78, 9, fill="none", stroke="#b08a50", stroke_width=1.5))
    return s


def panel_lacquer():
    s = Svg(96, 96)
    fill = s.linear([(0, lighten(LACQ, 0.08)), (1, darken(LACQ, 0.25))])
    s.add(rect(2, 2, 92, 92, 14, fill=fill, stroke="#120a08", stroke_width=3))
    s.add(rect(8, 8, 80, 80, 9, fill="none", stroke=GOLD, stroke_width=2))
    s.add(rect(12, 12, 72, 72, 6, fill="none", stroke=GOLD_DARK, stroke_width=1, opacity=0.8))
    return s


def frame_lacquer():
    """Border only; the centre stays clear for what it frames."""
    s = Svg(96, 96)
    band = s.linear([(0, lighten(LACQ, 0.1)), (1, darken(LACQ, 0.2))])
    s.add(path("M16 2 H80 A14 14 0 0 1 94 16 V80 A14 14 0 0 1 80 94 H16 A14 14 0 0 1 2 80 V16 A14 14 0 0 1 16 2 Z "
               "M22 18 A4 4 0 0 0 18 22 V74 A4 4 0 0 0 22 78 H74 A4 4 0 0 0 78 74 V22 A4 4 0 0 0 74 18 Z",
               fill=band, fill_rule="evenodd", stroke="#120a08", stroke_width=2))
    s.add(rect(8, 8, 80, 80, 10, fill="none", stroke=GOLD, stroke_width=2))
    return s


def button(base, pressed=False, rim=GOLD):
    s = Svg(96, 96)
    top = darken(base, 0.15) if pressed else lighten(base, 0.18)
    bot = darken(base, 0.3) if pressed else darken(base, 0.12)
    s.add(rect(3, 6 if pressed else 3, 90, 87 if pressed else 86, 14, fill=darken(base, 0.55)))  # lip
    s.add(rect(3, 5 if pressed else 2, 90, 86, 14, fill=s.linear([(0, top), (1, bot)]), stroke=rim, stroke_width=3))
    if not pressed:
        s.add(rect(10, 7, 76, 18, 9, fill=WHITE, opacity=0.16))
    return s


def titlebar():
    s = Svg(256, 64)
    s.add(path("M0 14 L24 8 H232 L256 14 L244 32 L256 50 L232 56 H24 L0 50 L12 32 Z", fill=s.linear(
        [(0, lighten(LACQ, 0.12)), (1, darken(LACQ, 0.2))]), stroke=GOLD, stroke_width=3))
    s.add(line(30, 15, 226, 15, stroke=GOLD_LIGHT, stroke_width=1.5, opacity=0.8))
    s.add(line(30, 49, 226, 49, stroke=GOLD_LIGHT, stroke_width=1.5, opacity=0.8))
    for x in (26, 230):
        s.add(path(poly_d(star_pts(x, 32, 7, 2.2, 4)), fill=GOLD_LIGHT))
    return s


def bar(kind, w=128, h=24):
    s = Svg(w, h)
    r = h / 2
    if kind == "back":
        s.add(rect(1, 1, w - 2, h - 2, r - 1, fill="#120c0a", stroke="#5a4030", stroke_width=2))
        s.add(rect(4, h * 0.55, w - 8, h * 0.25, r * 0.3, fill="#000", opacity=0.3))
        return s
    col = {"hp": HP, "exp": EXP, "gold": GOLD}[kind]
    s.add(rect(2, 2, w - 4, h - 4, r - 2, fill=s.linear([(0, lighten(col, 0.35)), (0.5, col), (1, darken(col, 0.3))])))
    s.add(rect(6, 4, w - 12, h * 0.22, h * 0.11, fill=WHITE, opacity=0.35))
    return s


def star(on):
    s = Svg(48, 48)
    pts = star_pts(24, 25, 21, 9, 5)
    if on:
        s.add(circle(24, 25, 23, fill=s.radial([(0, GOLD_LIGHT, 0.6), (1, GOLD, 0)])))
        s.add(path(poly_d(pts), fill=s.linear([(0, "#fff0b0"), (1, GOLD)]), stroke=GOLD_DARK, stroke_width=2))
        s.add(path(poly_d(star_pts(24, 25, 11, 5, 5)), fill=WHITE, opacity=0.35))
    else:
        s.add(path(poly_d(pts), fill="#3a2e28", stroke="#6a5a48", stroke_width=2))
    return s


CHESTS = {1: ("#7a4a28", "#c8a060"), 2: (JADE_DARK, GOLD), 3: ("#2a4a7a", "#9fd0ff"), 4: ("#3a2460", GOLD_LIGHT)}


def chest(n, openness, light):
    """openness 0 closed .. 1 open; light 0..1 the glow from inside."""
    wood, trim = CHESTS[n]
    s = Svg(160, 160)
    parts = [ellipse(80, 140, 56, 9, fill="#000", opacity=0.4)]
    if light > 0:
        parts.append(circle(80, 70, 70 * (0.5 + 0.5 * light), fill=s.radial([(0, WHITE, 0.9 * light), (0.4, trim, 0.6 * light),
                                                                        (1, trim, 0)])))
        for i in range(7):
            a = -160 + i * 23
            p = arc_pt(80, 78, 80 * light, a)
            parts.append(line(80, 78, p[0], p[1], stroke=lighten(trim, 0.4), stroke_width=5, opacity=0.5 * light,
                              stroke_linecap="round"))
    body = s.linear([(0, lighten(wood, 0.15)), (1, darken(wood, 0.35))])
    parts.append(rect(26, 76, 108, 62, 6, fill=body, stroke=darken(wood, 0.6), stroke_width=3))
    parts.append(rect(26, 76, 108, 10, 3, fill=trim, opacity=0.9))
    for x in (40, 120):
        parts.append(rect(x - 5, 76, 10, 62, 2, fill=trim, opacity=0.85))
    if openness < 0.99:
        # lid tilts back as it opens
        lift = openness * 44
        parts.append(g([path("M24 78 Q80 %.1f 136 78 L136 %.1f L24 %.1f Z" % (38 - lift * 0.2, 78, 78), fill=body,
                             stroke=darken(wood, 0.6), stroke_width=3),
                        rect(24, 70, 112, 10, 3, fill=trim)],
                       transform="translate(0 %.1f) translate(80 78) scale(1 %.3f) translate(-80 -78)" % (-lift * 0.3,
                                                                                                           1 - openness * 0.9)))
        parts.append(rect(72, 72 - lift * 0.2, 16, 20, 3, fill=trim, stroke=darken(trim, 0.5), stroke_width=2))
        parts.append(circle(80, 82 - lift * 0.2, 3, fill=darken(wood, 0.6)))
    else:
        parts.append(path("M24 78 Q80 64 136 78 L136 58 Q80 30 24 58 Z", fill=darken(wood, 0.2), stroke=darken(wood, 0.6),
                          stroke_width=3))
        parts.append(rect(40, 74, 80, 8, 3, fill="#120a08"))
    if n == 4:
        for x, y in ((52, 112), (80, 104), (108, 112)):
            parts.append(path(poly_d(star_pts(x, y, 7, 2.5, 4)), fill=GOLD_LIGHT))
    if n == 3:
        parts.append(path("M46 116 q10 -8 20 0 t20 0 t20 0 t20 0", fill="none", stroke="#9fd0ff", stroke_width=3))
    s.add(g(parts))
    return s


def currency(kind):
    s = Svg(64, 64)
    if kind == "gold":  # 锐金: a gold ingot
        s.add(ellipse(32, 46, 26, 8, fill="#000", opacity=0.3))
        s.add(path("M8 36 Q10 22 20 26 Q32 14 44 26 Q54 22 56 36 Q58 48 32 50 Q6 48 8 36 Z",
                   fill=s.linear([(0, "#fff0b0"), (0.5, GOLD), (1, GOLD_DARK)]), stroke=GOLD_DARK, stroke_width=2))
        s.add(ellipse(32, 30, 10, 6, fill=GOLD_LIGHT, stroke=GOLD_DARK, stroke_width=1.5))
        s.add(path(poly_d(star_pts(46, 22, 5, 1.2, 4)), fill=WHITE))
    elif kind == "linghun":  # souls: a pale blue soul flame
        s.add(circle(32, 36, 24, fill=s.radial([(0, SOUL, 0.6), (1, SOUL, 0)])))
        s.add(path("M32 8 C40 20 50 26 48 40 C46 52 38 56 32 56 C24 56 16 50 16 40 C16 30 24 28 26 18 C30 24 30 28 32 30 C34 22 32 14 32 8 Z",
                   fill=s.linear([(0, WHITE), (0.6, "#9fd8ff"), (1, "#4a78c8")]), stroke="#2a4a88", stroke_width=1.5))
        s.add(circle(27, 40, 2.5, fill="#1a2a48"))
        s.add(circle(37, 40, 2.5, fill="#1a2a48"))
    elif kind == "lingshi":  # spirit stone: a green-blue crystal
        s.add(circle(32, 34, 26, fill=s.radial([(0, "#7ff0d0", 0.5), (1, "#7ff0d0", 0)])))
        pts = [(32, 6), (50, 22), (44, 54), (20, 54), (14, 22)]
        s.add(path(poly_d(pts), fill=s.linear([(0, "#d0fff0"), (0.5, "#3fc8a0"), (1, "#1a6a5a")], 0, 0, 1, 1),
                   stroke="#0e3a30", stroke_width=2))
        s.add(path(poly_d([(32, 6), (32, 54), (20, 54), (14, 22)]), fill=WHITE, opacity=0.25))
        s.add(path(poly_d([(14, 22), (50, 22), (32, 30)]), fill=WHITE, opacity=0.3))
    elif kind == "suipian":  # fragments: three shards
        for (x, y, r, col) in ((22, 38, 14, "#c98aff"), (42, 30, 16, "#6ab8ff"), (36, 48, 11, "#7bd68a")):
            pts = [(x, y - r), (x + r * 0.8, y - r * 0.1), (x + r * 0.3, y + r * 0.9), (x - r * 0.7, y + r * 0.5)]
            s.add(path(poly_d(pts), fill=col, stroke=darken(col, 0.5), stroke_width=1.5))
            s.add(path(poly_d([pts[0], pts[1], (x, y)]), fill=WHITE, opacity=0.35))
    return s


def joystick(part):
    if part == "base":
        s = Svg(192, 192)
        s.add(circle(96, 96, 92, fill=s.radial([(0, "#000", 0.15), (0.85, "#000", 0.35), (1, "#000", 0.2)]),
                     stroke=GOLD, stroke_width=3, stroke_opacity=0.7))
        s.add(circle(96, 96, 80, fill="none", stroke=JADE_LIGHT, stroke_width=2, opacity=0.5, stroke_dasharray="10 8"))
        for a in (0, 90, 180, 270):
            p = arc_pt(96, 96, 70, a)
            q1 = arc_pt(96, 96, 60, a - 8)
            q2 = arc_pt(96, 96, 60, a + 8)
            s.add(path(poly_d([p, q1, q2]), fill=GOLD, opacity=0.8))
        return s
    s = Svg(96, 96)
    s.add(circle(48, 50, 42, fill="#000", opacity=0.3))
    s.add(circle(48, 46, 40, fill=s.radial([(0, JADE_LIGHT), (0.7, JADE), (1, JADE_DARK)], cx=0.4, cy=0.35),
                 stroke=GOLD, stroke_width=3))
    s.add(ellipse(40, 32, 16, 9, fill=WHITE, opacity=0.25))
    return s


def dimmer():
    s = Svg(8, 8)
    s.add(rect(0, 0, 8, 8, 0, fill="#000", opacity=0.6))
    return s


def card_frame():
    s = Svg(160, 224)
    s.add(rect(3, 3, 154, 218, 14, fill=s.linear([(0, lighten(PARCH, 0.2)), (1, darken(PARCH, 0.08))]),
               stroke=LACQ, stroke_width=6))
    s.add(rect(11, 11, 138, 202, 9, fill="none", stroke=GOLD, stroke_width=2))
    fid = paper_texture(s, 5)
    s.add(rect(6, 6, 148, 212, 12, fill="#000", filter="url(#%s)" % fid, opacity=0.4))
    for x, y in ((20, 20), (140, 20), (20, 204), (140, 204)):
        s.add(path(poly_d(star_pts(x, y, 6, 1.8, 4)), fill=GOLD))
    return s


def icon_button(kind, size=72):
    s = Svg(size, size)
    c = size / 2
    k = size / 72.0
    if kind == "close":
        s.add(round_plate(s, c, c, 32 * k, "#7a2418", rim=GOLD))
        s.add(path("M%.1f %.1f L%.1f %.1f M%.1f %.1f L%.1f %.1f" % (24 * k, 24 * k, 48 * k, 48 * k, 48 * k, 24 * k, 24 * k,
                                                                   48 * k), stroke=WHITE, stroke_width=6 * k,
                   stroke_linecap="round"))
        return s
    s.add(round_plate(s, c, c, 32 * k, LACQ, rim=GOLD))
    ink = LACQ_TEXT
    parts = []
    if kind.startswith("music"):
        parts.append(path("M30 46 V20 L50 16 V42", fill="none", stroke=ink, stroke_width=4, stroke_linejoin="round"))
        parts.append(ellipse(26, 47, 6, 5, fill=ink))
        parts.append(ellipse(46, 43, 6, 5, fill=ink))
    elif kind.startswith("sound"):
        parts.append(path("M16 30 H26 L38 20 V52 L26 42 H16 Z", fill=ink))
        if kind.endswith("on"):
            parts.append(path("M44 28 Q50 36 44 44 M49 22 Q60 36 49 50", fill="none", stroke=ink, stroke_width=3.5,
                              stroke_linecap="round"))
    elif kind == "settings":
        parts.append(path(poly_d(star_pts(36, 36, 22, 15, 8, rot=0)), fill=ink))
        parts.append(circle(36, 36, 8, fill=LACQ))
    elif kind == "backpack":
        parts.append(rect(18, 24, 36, 32, 8, fill="#a0703a", stroke=ink, stroke_width=2.5))
        parts.append(path("M28 24 Q28 14 36 14 Q44 14 44 24", fill="none", stroke=ink, stroke_width=3))
        parts.append(rect(26, 34, 20, 10, 3, fill="#7a4a28", stroke=ink, stroke_width=2))
    elif kind in ("arrow_left", "arrow_right"):
        d = "M44 20 L28 36 L44 52" if kind == "arrow_left" else "M28 20 L44 36 L28 52"
        parts.append(path(d, fill="none", stroke=GOLD_LIGHT, stroke_width=7, stroke_linecap="round",
                          stroke_linejoin="round"))
    elif kind == "lock":
        parts.append(path("M27 34 V26 Q27 16 36 16 Q45 16 45 26 V34", fill="none", stroke=ink, stroke_width=4.5))
        parts.append(rect(20, 32, 32, 24, 5, fill=GOLD, stroke=GOLD_DARK, stroke_width=2))
        parts.append(circle(36, 42, 3.5, fill=LACQ))
        parts.append(rect(34.5, 43, 3, 7, 1, fill=LACQ))
    elif kind == "check":
        parts.append(path("M20 38 L32 50 L54 24", fill="none", stroke=JADE_LIGHT, stroke_width=7, stroke_linecap="round",
                          stroke_linejoin="round"))
    g_ = g(parts, transform="scale(%.4f)" % k)
    s.add(g_)
    if kind.endswith("_off"):
        s.add(line(18 * k, 54 * k, 54 * k, 18 * k, stroke=HP, stroke_width=6 * k, stroke_linecap="round"))
    return s


def enemy_mark():
    """A small bone skull with an outline, read beside the enemy count on the battle HUD."""
    s = Svg(48, 48)
    bone, ink = "#efe6d2", "#2a1c14"
    s.add(path("M24 5 C12 5 6 13 6 22 C6 29 10 32 14 34 V40 Q14 43 17 43 H31 Q34 43 34 40 V34 C38 32 42 29 42 22 "
               "C42 13 36 5 24 5 Z", fill=bone, stroke=ink, stroke_width=3, stroke_linejoin="round"))
    s.add(ellipse(16.5, 23, 5, 5.5, fill=ink))
    s.add(ellipse(31.5, 23, 5, 5.5, fill=ink))
    s.add(path("M24 28 L21 33 H27 Z", fill=ink))
    s.add(line(20, 37, 20, 43, stroke=ink, stroke_width=2))
    s.add(line(24, 37, 24, 43, stroke=ink, stroke_width=2))
    s.add(line(28, 37, 28, 43, stroke=ink, stroke_width=2))
    return s


def point_marker():
    s = Svg(48, 48)
    s.add(circle(24, 24, 22, fill=s.radial([(0, GOLD_LIGHT, 0.8), (1, GOLD, 0)])))
    s.add(path(poly_d([(24, 6), (32, 24), (24, 42), (16, 24)]), fill=GOLD_LIGHT, stroke=GOLD_DARK, stroke_width=2))
    return s


def build(reg):
    P = "sprites/ui/"
    reg.add(P + "panel_parchment", panel_parchment(), 96, 96, UI, "parchment panel (text #3a2a1a)", border=(28, 28, 28, 28))
    reg.add(P + "panel_lacquer", panel_lacquer(), 96, 96, UI, "dark lacquer panel with gold trim (text #f4e6c8)",
            border=(28, 28, 28, 28))
    reg.add(P + "frame_lacquer", frame_lacquer(), 96, 96, UI, "lacquer frame, clear centre (draw over content)",
            border=(28, 28, 28, 28))
    reg.add(P + "btn_jade", button(JADE), 96, 96, UI, "jade button, normal (white text; 88+ px high)",
            border=(28, 28, 28, 28))
    reg.add(P + "btn_jade_pressed", button(JADE, True), 96, 96, UI, "jade button, pressed", border=(28, 28, 28, 28))
    reg.add(P + "btn_lacquer", button("#4a2e22"), 96, 96, UI, "dark secondary button (back, cancel)", border=(28, 28, 28, 28))
    reg.add(P + "btn_lacquer_pressed", button("#4a2e22", True), 96, 96, UI, "dark secondary button, pressed",
            border=(28, 28, 28, 28))
    reg.add(P + "btn_gold", button("#b07a28", rim=GOLD_LIGHT), 96, 96, UI, "gold button (buy, claim, start)",
            border=(28, 28, 28, 28))
    reg.add(P + "btn_gold_pressed", button("#b07a28", True, rim=GOLD_LIGHT), 96, 96, UI, "gold button, pressed",
            border=(28, 28, 28, 28))
    reg.add(P + "titlebar_gold", titlebar(), 256, 64, UI, "gold-trim title bar (title text 40 px, gold or #f4e6c8)",
            border=(48, 0, 48, 0))
    for kind in ("back", "hp", "exp", "gold"):
        reg.add(P + "bar_%s" % ("back" if kind == "back" else kind + "_fill"), bar(kind), 128, 24, UI,
                {"back": "bar background (every bar)", "hp": "hit-point fill, red", "exp": "experience fill, blue",
                 "gold": "progress fill (weapon souls, achievements)"}[kind], border=(12, 0, 12, 0))
    reg.add(P + "bar_small_back", bar("back", 64, 10), 64, 10, UI, "hero's hit-point bar background (HpBG), 1 x 0.16 units",
            border=(5, 0, 5, 0))
    reg.add(P + "bar_small_hp", bar("hp", 64, 10), 64, 10, UI,
            "hero's hit-point strip (HpSp); scale x by Hp/HP with its pivot at the left", border=(5, 0, 5, 0))
    reg.add(P + "star_on", star(True), 48, 48, UI, "lit star (weapon level)")
    reg.add(P + "star_off", star(False), 48, 48, UI, "unlit star")
    names = {1: "plain wood chest (goods 2, XiangziAnim1)", 2: "jade chest (goods 1, the advert)",
             3: "azure chest CangQiong (goods 3, XiangziAnim2)", 4: "star chest XingChen (goods 4, XiangziAnim3)"}
    for n in (1, 2, 3, 4):
        reg.add(P + "chest_%d_closed" % n, chest(n, 0, 0), 160, 160, UI, names[n] + ", closed",
                anim='"idel": this frame')
        for i, (o, l) in enumerate(((0.15, 0.3), (0.5, 0.7), (0.85, 1.0))):
            reg.add(P + "chest_%d_play_%d" % (n, i), chest(n, o, l), 160, 160, UI, names[n] + ", opening",
                    anim='"play": closed, play_0..2, open at 12 fps')
        reg.add(P + "chest_%d_open" % n, chest(n, 1, 0.6), 160, 160, UI, names[n] + ", open", anim='"play": last frame')
    for kind, use in (("gold", "锐金 (Gold)"), ("linghun", "souls (LingHun)"), ("lingshi", "spirit stones (LingShi)"),
                      ("suipian", "fragments")):
        reg.add(P + "icon_%s" % kind, currency(kind), 64, 64, UI, "currency icon: " + use)
    reg.add(P + "joystick_base", joystick("base"), 192, 192, UI, "joystick ring (background); r = 96 px")
    reg.add(P + "joystick_knob", joystick("knob"), 96, 96, UI, "joystick knob (pointer)")
    reg.add(P + "dimmer", dimmer(), 8, 8, UI, "backdrop dimmer behind open panels: stretch over the canvas",
            border=(2, 2, 2, 2))
    reg.add(P + "card_frame", card_frame(), 160, 224, UI, "level-up offer card (parchment, lacquer edge)",
            border=(40, 40, 40, 40))
    for kind, use in (("close", "close button"), ("lock", "lock (locked chapter or weapon)"),
                      ("music_on", "music on (YinYueKai)"), ("music_off", "music off (YinYueGuan)"),
                      ("sound_on", "sound effects on (YinXiaoKai)"), ("sound_off", "sound effects off (YinXiaoGuan)"),
                      ("settings", "settings"), ("backpack", "backpack button"), ("arrow_left", "page left"),
                      ("arrow_right", "page right"), ("check", "in-use mark, done mark")):
        reg.add(P + "icon_%s" % kind, icon_button(kind), 72, 72, UI, use)
    reg.add(P + "icon_enemy", enemy_mark(), 48, 48, UI, "enemies on the field (beside EnemyCount on the battle HUD)")
    reg.add(P + "point", point_marker(), 48, 48, UI, "marker of the chosen chapter (\"Point\")")
    for i in range(6):
        import fx
        reg.add(P + "baopo_%d" % i, fx.gold_burst(i / 6), 256, 256, UI, "weapon forge burst (BaoPo)",
                anim='"play": 0..5 once at 15 fps (0.4 s)')
