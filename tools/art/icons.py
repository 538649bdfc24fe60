"""Icons at the paths the game loads them from, one per name in the
tables: skills, large skill icons, super props, common props, fragments
and the character attributes. Every icon sits on a plate."""

import json
import os
import random

from svgkit import (Svg, g, circle, rect, path, poly_d, star_pts, lighten, darken, rounded_square_plate, round_plate,
                    GOLD, GOLD_LIGHT, WHITE)
import motifs

ICONS = "Icons"
TABLES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "tables"))

RARE_PLATE = {1: "#2f5a34", 2: "#1f3f66", 3: "#4a2a66"}
RARE_RIM = {1: "#7bd68a", 2: "#6ab8ff", 3: "#c98aff"}


def table(name):
    with open(os.path.join(TABLES, name + ".json"), encoding="utf-8") as fh:
        return json.load(fh)["data"]


def inner(motif, size, scale=0.72):
    """Place a 100-box motif in the middle of an icon of the given size."""
    k = size * scale / 100.0
    off = (size - 100 * k) / 2
    return g([motif], transform="translate(%.2f %.2f) scale(%.4f)" % (off, off, k))


def skill_icon(name, size):
    s = Svg(size, size)
    plate = motifs.SKILL_PLATE[name]
    s.add(rounded_square_plate(s, size * 0.03, size * 0.03, size * 0.94, plate, rim=GOLD))
    s.add(inner(motifs.skill(s, name), size))
    return s


def big_skill_icon(name, size=128):
    """The skill strengthening screen's large icon: a double gold frame."""
    s = Svg(size, size)
    plate = motifs.SKILL_PLATE[name]
    s.add(rounded_square_plate(s, size * 0.03, size * 0.03, size * 0.94, plate, rim=GOLD))
    s.add(rect(size * 0.13, size * 0.13, size * 0.74, size * 0.74, size * 0.12, fill="none", stroke=GOLD_LIGHT,
               stroke_width=size * 0.012, opacity=0.6))
    for x, y in ((0.1, 0.1), (0.9, 0.1), (0.1, 0.9), (0.9, 0.9)):
        s.add(path(poly_d(star_pts(size * x, size * y, size * 0.05, size * 0.015, 4)), fill=GOLD_LIGHT))
    s.add(inner(motifs.skill(s, name), size, 0.7))
    return s


def super_icon(name, size=96):
    s = Svg(size, size)
    c = size / 2
    s.add(circle(c, c, size * 0.5, fill=s.radial([(0, GOLD, 0.6), (0.8, GOLD, 0.25), (1, GOLD, 0)])))
    s.add(round_plate(s, c, c, size * 0.43, darken(motifs.SKILL_PLATE[name], 0.1), rim=GOLD_LIGHT))
    for i in range(8):
        a = i * 45
        import math
        x = c + math.cos(math.radians(a)) * size * 0.45
        y = c + math.sin(math.radians(a)) * size * 0.45
        s.add(path(poly_d(star_pts(x, y, size * 0.045, size * 0.012, 4)), fill=GOLD_LIGHT))
    s.add(g([inner(motifs.skill(s, name), size, 0.66)], filter=s.edge(GOLD, 1.2, 2.5, 0.7)))
    return s


def prop_icon(res, rare, size=96):
    s = Svg(size, size)
    s.add(rounded_square_plate(s, size * 0.03, size * 0.03, size * 0.94, RARE_PLATE[rare], rim=RARE_RIM[rare]))
    shape, col = motifs.EQUIP[res]
    s.add(g([inner(motifs.item(s, shape, col, random.Random(1)), size, 0.7)], filter=s.shadow(0, 2, 1.5, 0.6)))
    return s


def fragment_icon(res, rare, size=96):
    skill, attr = res.split("_")
    s = Svg(size, size)
    s.add(rounded_square_plate(s, size * 0.03, size * 0.03, size * 0.94, RARE_PLATE.get(rare, RARE_PLATE[1]),
                               rim=RARE_RIM.get(rare, RARE_RIM[1])))
    # a broken shard carrying the skill's picture
    k = size / 100.0
    shard = [(20, 24), (58, 14), (82, 30), (78, 66), (54, 86), (22, 74), (30, 52)]
    clip = s.clip(path(poly_d([(x * k, y * k) for x, y in shard])))
    s.add(path(poly_d([(x * k, y * k) for x, y in shard]), fill=darken(motifs.SKILL_PLATE[skill], 0.2),
               stroke=lighten(motifs.SKILL_COLOR[skill], 0.2), stroke_width=2 * k))
    s.add(g([inner(motifs.skill(s, skill), size, 0.62)], clip_path=clip))
    s.add(path(poly_d([(x * k, y * k) for x, y in shard]), fill="none", stroke=WHITE, stroke_width=1.2 * k, opacity=0.6))
    # the attribute badge at the bottom right
    bx, by, br = 74 * k, 74 * k, 17 * k
    s.add(circle(bx, by, br, fill="#2a1a14", stroke=GOLD, stroke_width=2 * k))
    bk = br * 1.5 / 100.0
    s.add(g([motifs.frag_mark(s, attr)], transform="translate(%.2f %.2f) scale(%.4f)" % (bx - 50 * bk, by - 50 * bk, bk)))
    return s


def attribute_icon(res, size=128):
    s = Svg(size, size)
    c = size / 2
    s.add(round_plate(s, c, c, size * 0.46, "#2a1a14", rim=GOLD))
    s.add(inner(motifs.attribute(s, res), size, 0.64))
    return s


def build(reg):
    skills = table("SkillJson")
    for sk in skills:
        n = sk["icon"]
        reg.add("UI/SkillIcon/%s" % n, skill_icon(n, 96), 96, 96, ICONS, "skill icon of %s (level-up cards, skill row)" % sk["name"])
        reg.add("UI/GameOver/JiNengQiangHua/%s" % n, big_skill_icon(n), 128, 128, ICONS,
                "large skill icon of %s (skill strengthening)" % sk["name"])
    for p in table("PropJson"):
        reg.add("ChaoSkillIcon/%s" % p["res"], super_icon(p["res"]), 96, 96, ICONS,
                "super prop %s (drop and prop panel)" % p["name"])
    for p in table("CommonPropJson"):
        reg.add("Commonprop/%s" % p["res"], prop_icon(p["res"], p["rare"]), 96, 96, ICONS,
                "common prop %s, rarity %d" % (p["name"], p["rare"]))
    for it in table("ItemJson"):
        reg.add("SuiPian/%s" % it["res"], fragment_icon(it["res"], it["rare"]), 96, 96, ICONS,
                "skill fragment %s (shop)" % it["res"])
        reg.add("JiNengSuiPian/%s" % it["res"], fragment_icon(it["res"], it["rare"], 64), 64, 64, ICONS,
                "skill fragment %s (skill strengthening row)" % it["res"])
    seen = set()
    for cu in table("CharUpgradeJson"):
        if cu["res"] in seen:
            continue
        seen.add(cu["res"])
        reg.add("UI/RenWuYangCheng/%s" % cu["res"], attribute_icon(cu["res"]), 128, 128, ICONS,
                "character attribute %s" % cu["name"].split("·")[0])
