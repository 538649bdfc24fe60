"""Every enemy and boss that the enemy table names, by its template name."""

import math

from svgkit import Svg, g, circle, ellipse, path, mix, lighten, darken, arc_pt, poly_d, ring_sector_d, \
    INK_MID, MOON, GOLD, GOLD_LIGHT, FIRE, ICE, POISON, THUNDER, VOID, HP, WHITE, MOSS
import creatures as cr

ENEMY = "Enemies"
BOSS = "Bosses"

RIM = "#c9d6e2"

# name: (archetype, size in world units (body height), config)
KINDS = {
    "yaolang": ("quad", 1.0, dict(accent="#ff5a4a", body="#3a3d4c", stripes=2, seed=1)),
    "shanzhu": ("quad", 1.05, dict(accent="#ffb04a", body="#4a3a30", bulk=1.25, snout=9, ears=True, tusks=True,
                                   tail_w=3, seed=2)),
    "kulou": ("biped", 1.0, dict(accent="#7fe0ff", skeleton=True, weapon="sword", seed=3)),
    "fuyao": ("flyer", 0.8, dict(accent="#e05aff", kind="bat", body="#3a3046", span=36)),
    "duzhu": ("spider", 0.9, dict(accent=POISON, body="#2c3326", mark=POISON)),
    "shikuilei": ("golem", 1.2, dict(accent="#ffd36a", body="#5a5c60", moss=MOSS, crack="#ffcf6b", seed=6)),
    "huyao": ("quad", 1.0, dict(accent="#ff7ad9", body="#5a3a4a", tails=1, tail_w=9, tail_tip="#f4e6e8", snout=11,
                                seed=7)),
    "shuyao": ("tree", 1.25, dict(accent="#b6ff6a", body="#3b3128", leaf="#3f6a3a")),
    "huoya": ("flyer", 0.9, dict(accent=FIRE, body="#3a2420", flame=FIRE, beak="#ffcf6b", span=38)),
    "bingpo": ("wisp", 0.9, dict(accent=ICE, body="#2c4a5a", shards=lighten(ICE, 0.2))),
    "sheyao": ("serpent", 1.1, dict(accent="#c6f06a", body="#2f4030", hood=True)),
    "guixiu": ("biped", 1.05, dict(accent="#7bf0c0", body="#2c3a3a", robe=True, hat="#1a2020", weapon="orb", seed=12)),
    "xuefu": ("flyer", 0.9, dict(accent=HP, kind="bat", body="#4a1e24", span=42)),
    "tiejiashi": ("biped", 1.2, dict(accent="#9aff6a", body="#3c4038", armor="#6a6e74", bulk=1.2, weapon="claws",
                                     seed=14)),
    "leiying": ("flyer", 1.0, dict(accent=THUNDER, body="#2e2a44", sparks=lighten(THUNDER, 0.3), beak="#d9c27a",
                                   span=46)),
    "yecha": ("biped", 1.15, dict(accent="#4affd0", body="#2a4048", horns=["#d9d2bf", "#d9d2bf"], hair="#1a1a22",
                                  weapon="trident", bulk=1.1, seed=16)),
    "yingmei": ("wisp", 1.0, dict(accent="#b07aff", body="#24183a")),
    "mojiang": ("biped", 1.25, dict(accent="#ff4a3a", body="#3a2222", armor="#5a1e1e", horns=["#2a1a14", "#2a1a14"],
                                    weapon="halberd", metal="#d9c27a", bulk=1.25, seed=18)),
    "luosha": ("biped", 1.2, dict(accent="#ff8a3d", body="#4a2a30", hair="#d24b3c", weapon="claws", bulk=1.15,
                                  seed=19)),
    "tianmo": ("biped", 1.3, dict(accent="#c08aff", body="#2a1e3a", wings=True, horns=["#e0d0ff", "#e0d0ff"],
                                  weapon="orb", bulk=1.2, seed=20)),
}

BOSSES = {
    "langwang": ("quad", 2.6, dict(accent="#ff4a3a", body="#3a3e50", mane=True, crown=True, stripes=3, bulk=1.15,
                                   seed=31), "#ff4a3a"),
    "baigumo": ("biped", 2.8, dict(accent="#7fe0ff", skeleton=True, weapon="halberd", metal="#cfe8ff", crown=True,
                                   seed=32), "#7fe0ff"),
    "zhuhou": ("spider", 2.8, dict(accent=POISON, body="#2a3322", mark="#d9a441", crown=True), POISON),
    "jiuweihu": ("quad", 3.0, dict(accent="#ff7ad9", body="#e8dfe8", tails=9, tail_w=7, tail_tip="#ffffff", snout=11,
                                   crown=True, seed=34), "#ff9ae0"),
    "rongyan": ("golem", 3.2, dict(accent="#ffcf6b", body="#3a2a26", crack="#ff8a3d", cracks=9, crown=False, seed=35),
                FIRE),
    "mozun": ("biped", 3.4, dict(accent="#c08aff", body="#22162e", wings=True, armor="#3a2a4a",
                                 horns=["#e0d0ff", "#e0d0ff"], crown=True, weapon="halberd", metal="#d9a441", bulk=1.3,
                                 seed=36), VOID),
}

ARCH = {"quad": cr.quad, "flyer": cr.flyer, "biped": cr.biped, "spider": cr.spider, "serpent": cr.serpent,
        "golem": cr.golem, "tree": cr.tree, "wisp": cr.wisp}

FLOATING = ("flyer", "wisp")


def canvas_px(size):
    # the creature fills about three quarters of its picture
    return int(math.ceil(size * 64 / 0.78 / 8.0) * 8)


def frame(name, arch, size, cfg, pose, boss_col=None, die=0.0, seed=1):
    px = canvas_px(size)
    s = Svg(px, px)
    res = ARCH[arch](s, pose, cfg)
    body, top = res[0], res[1]
    k = px / 100.0
    parts = []
    if boss_col:
        # grand presence: a glowing sigil under the boss and a colour aura
        parts.append(ellipse(50, 88, 44, 9, fill=s.radial([(0, boss_col, 0.55), (1, boss_col, 0)])))
        ring = []
        for i in range(12):
            a0 = i * 30
            ring.append(path(_ell_sector(50, 88, 40, 8, a0 + 4, a0 + 24), fill=GOLD, opacity=0.75))
        parts.append(g(ring))
        parts.append(ellipse(50, 55, 46, 42, fill=s.radial([(0, boss_col, 0.22), (0.7, boss_col, 0.08), (1, boss_col, 0)])))
    if arch in FLOATING:
        parts.append(ellipse(50, 91, 16, 2.6, fill="#000000", opacity=0.3))
    else:
        parts.append(cr.shadow(50, 30))
    rim = RIM if not boss_col else mix(RIM, boss_col, 0.35)
    figure = [g(body, filter=cr.ink_filter(s, seed, rim)), g(top)]
    if die > 0:
        # the boss sinks and fades into the ground
        sink = 20 * die
        figure = [g(figure, transform="translate(0 %.1f) translate(50 90) scale(%.3f %.3f) translate(-50 -90)"
                    % (sink * 0.3, 1 + 0.08 * die, 1 - 0.45 * die), opacity=1 - 0.85 * die,
                    filter=s.ink(6 * die, 0.08, 3))]
        if die > 0.2:
            figure.append(ellipse(50, 88, 30 + 10 * die, 5 + 4 * die, fill=s.radial([(0, "#8d879f", 0.6 * die),
                                                                                      (1, "#8d879f", 0)])))
    parts.extend(figure)
    s.add(g(parts, transform="scale(%.4f)" % k))
    return s, px


def _ell_sector(cx, cy, rx, ry, a0, a1):
    p = [(cx + math.cos(math.radians(a)) * rx, cy + math.sin(math.radians(a)) * ry) for a in range(int(a0), int(a1) + 1, 4)]
    q = [(cx + math.cos(math.radians(a)) * rx * 0.9, cy + math.sin(math.radians(a)) * ry * 0.9)
         for a in range(int(a1), int(a0) - 1, -4)]
    return poly_d(p + q)


def build(reg):
    for i, (name, (arch, size, cfg)) in enumerate(KINDS.items()):
        _one(reg, "sprites/enemy/", name, arch, size, cfg, None, 100 + i, ENEMY)
    for i, (name, (arch, size, cfg, col)) in enumerate(BOSSES.items()):
        _one(reg, "sprites/boss/", name, arch, size, cfg, col, 200 + i, BOSS)


def _one(reg, folder, name, arch, size, cfg, boss_col, seed, section):
    for f in range(4):
        s, px = frame(name, arch, size, cfg, cr.Pose(f / 4), boss_col, seed=seed)
        reg.add(folder + "%s_move_%d" % (name, f), s, px, px, section,
                "%s, body about %g units tall, faces left" % (name, size),
                anim='"Move": 0..3 looping at 8 fps; "Idel": frame 0')
    s, px = frame(name, arch, size, cfg, cr.Pose(0.0, hurt=True), boss_col, seed=seed)
    reg.add(folder + "%s_hurt" % name, s, px, px, section, "%s recoiling" % name,
            anim='"Hurt": this frame 0.15 s, then back to "Move"')
    if boss_col:
        for f in range(4):
            s, px = frame(name, arch, size, cfg, cr.Pose(0.0, hurt=True), boss_col, die=(f + 1) / 4.5, seed=seed)
            reg.add(folder + "%s_die_%d" % (name, f), s, px, px, section, "%s sinking into the ground" % name,
                    anim='"Die": 0..3 over 2 s (0.5 s each), fading out with the last')
