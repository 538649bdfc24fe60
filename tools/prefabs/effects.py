#!/usr/bin/env python3
"""Writes the skill effects' object templates under assets/Prefabs/: the
flying swords, ice arrows, palm waves, soul darts, poison pools, meteors and
their craters, void stones, thunder strikes, fire balls, the Tai Chi array
and its bullets, each in its normal and super ("C") form.

    python3 tools/prefabs/effects.py

Each template carries its contact tag, its trigger area, its picture and
animations, and its own `skilldata`: the skill's first-level numbers from
assets/tables/SkillJson.json (for the super form with its super bonus from
SuperSkillJson.json applied), so that the fields the effect's InitData does
not copy still hold sound values. Picture sizes come from
assets/sprites/sprites.json.
"""
import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
ASSETS = ROOT / "assets"
PREFABS = ASSETS / "Prefabs"
SPRITES = json.loads((ASSETS / "sprites" / "sprites.json").read_text())
SKILLS = {r["ID"]: r for r in json.loads((ASSETS / "tables" / "SkillJson.json").read_text())["data"]}
SUPERS = {r["ID"]: r for r in json.loads((ASSETS / "tables" / "SuperSkillJson.json").read_text())["data"]}

# Draw order: ground effects lie under the pickups and creatures, flying ones over everything in the world.
ORDER_GROUND_FX, ORDER_ARRAY, ORDER_FLYING, ORDER_SKY = 2, 3, 26, 27

# The crater is as large as the meteor's own aoe says (the meteor does not copy the skill's).
CRATER_AOE = 2.0
# Fire balls circle this far from the hero's centre (before the aoe scale).
ORBIT = 1.8
# The ice arrow's frost burst reaches this far (before the aoe scale), the super one farther.
BURST_RADIUS = {False: 1.0, True: 1.25}


def frames(prefix, count, fps, t0=0.0):
    return [{"t": round(t0 + i / fps, 4), "sprite": f"{prefix}_{i}"} for i in range(count)]


def world(path):
    s = SPRITES[path]
    return s["world"] if "world" in s else [s["w"] / s["ppu"], s["h"] / s["ppu"]]


def pct(value, rata):
    return value + rata / 100.0 * value


def skilldata(skill_id, super_form, **overrides):
    """The effect's own numbers: the table's first level, super bonus applied for the C forms."""
    s = dict(SKILLS[skill_id])
    if super_form:
        r = SUPERS[skill_id]
        s["aoe"] = pct(s["aoe"], r["aoe"])
        s["cd"] = s["cd"] - r["cd"] / 100.0 * s["cd"]
        s["count"] += r["count"]
        s["attack"] = int(s["attack"] + r["attackbuf"] / 100.0 * s["attack"])
        for key in ("staytime", "deceleratetime", "rotatespeed", "repel", "frozen", "hurtinterval"):
            s[key] = pct(s[key], r[key])
        s["decelerateval"] = s["decelerateval"] - r["decelerateval"] / 100.0 * s["decelerateval"]
        s["attack2"], s["count2"], s["defdown"] = r["attack2"], r["count2"], r["defdown"]
        s["isSuperSkill"] = True
    s.update(overrides)
    for key in ("aoe", "cd", "staytime", "decelerateval", "deceleratetime", "rotatespeed", "poisontime",
                "repel", "frozen", "hurtinterval", "criticalval"):
        s[key] = round(float(s[key]), 4)
    return s


def sprite(path, order, **extra):
    c = {"type": "SpriteRenderer", "sprite": path, "order": order}
    c.update(extra)
    return c


def looping(name, prefix, count, fps, default=True):
    c = {"type": "AnimationPlayer", "states": [
        {"name": name, "length": round(count / fps, 4), "loop": True, "frames": frames(prefix, count, fps)}]}
    if default:
        c["defaultState"] = name
    return c


def sword(name, pic, super_form):
    w, h = world(pic)
    comp = {"type": "CSkillYuJianShu" if super_form else "SkillYuJianShu", "skilldata": skilldata(1, super_form)}
    return {"name": name, "tag": "YuJianShu", "components": [
        sprite(pic, ORDER_FLYING),
        {"type": "BoxTrigger", "size": [round(w * 0.85, 3), round(h * 0.8, 3)]},
        comp]}


def ice_arrow(name, pic, super_form):
    w, h = world(pic)
    radius = BURST_RADIUS[super_form]
    tail_w, _ = world(pic + "_tail")
    bao_w, _ = world(pic + "_bao_0")
    bao = {"name": "bao", "length": 0.5, "frames": frames(pic + "_bao", 5, 20),
           "color": [{"t": 0.25, "v": "#ffffffff"}, {"t": 0.5, "v": "#ffffff00"}]}
    comp = {"type": "CSkillHanBingJian" if super_form else "SkillHanBingjJian",
            "skilldata": skilldata(8, super_form), "Tail": "Tail"}
    if super_form:
        comp["Bao"] = "Bao"
    return {"name": name, "tag": "HanBingJian", "components": [
        sprite(pic, ORDER_FLYING),
        # The frost burst: off while the arrow flies.
        {"type": "CircleTrigger", "radius": radius, "enabled": False},
        comp],
        "children": [
            # The trail: its right edge meets the arrow's back.
            {"name": "Tail", "position": [round(-(w + tail_w) / 2, 4), 0, 0],
             "components": [sprite(pic + "_tail", ORDER_FLYING - 1)]},
            # The head finds the enemy to stop at; untagged, so it hurts no one itself. Its
            # front edge lies well inside the burst, so the enemy it stops at is always in it.
            {"name": "Head", "position": [round(w * 0.25, 4), 0, 0],
             "components": [{"type": "BoxTrigger", "size": [round(w * 0.3, 3), round(h * 0.8, 3)]}]},
            # The burst picture, empty until it plays.
            {"name": "Bao", "scale": [round(2 * radius / bao_w, 4)] * 2 + [1],
             "components": [{"type": "SpriteRenderer", "order": ORDER_FLYING + 1},
                            {"type": "AnimationPlayer", "states": [bao]}]},
        ]}


def palm(name, pic, super_form):
    w, _ = world(pic)
    return {"name": name, "tag": "QiGongZhang", "components": [
        sprite(pic, ORDER_FLYING),
        {"type": "CircleTrigger", "radius": round(w * 0.45, 3)},
        {"type": "SkillQiGongZhang", "skilldata": skilldata(10, super_form)}]}


def dart(name, pic, tag, super_form):
    w, _ = world(pic)
    return {"name": name, "tag": tag, "components": [
        sprite(pic, ORDER_FLYING),
        {"type": "CircleTrigger", "radius": round(w * 0.45, 3)},
        {"type": "SkillPoHunBiao", "skilldata": skilldata(6, super_form)}]}


def pool(name, prefix, super_form):
    w, _ = world(prefix + "_0")
    comps = [
        sprite(prefix + "_0", ORDER_GROUND_FX),
        looping("Bubble", prefix, 3, 8),
        # Off until the pool is set up: then every enemy already inside is poisoned at once.
        {"type": "CircleTrigger", "radius": round(w / 2, 4), "enabled": False},
        {"type": "Skill_DuTanJue", "skilldata": skilldata(9, super_form)}]
    if super_form:
        comps.append({"type": "CSkillDuTanJue"})
    return {"name": name, "tag": "DuTanJue", "components": comps}


def meteor(name, prefix, super_form):
    comp = {"type": "CFeiLaiYun" if super_form else "SkillFeiLaiYun",
            "skilldata": skilldata(4, super_form, aoe=CRATER_AOE), "anim": ".", "spr": "."}
    return {"name": name, "components": [
        sprite(prefix + "_0", ORDER_SKY),
        looping("Move", prefix, 3, 12, default=False),
        comp]}


def pulsing_area(name, prefix, count, tag, component, skill_id, super_form, **numbers):
    """The crater and the void stone: a round area that switches every half second."""
    w, _ = world(prefix + "_0")
    return {"name": name, "tag": tag, "components": [
        sprite(prefix + "_0", ORDER_GROUND_FX),
        looping("Burn", prefix, count, 8),
        {"type": "CircleTrigger", "radius": round(w / 2, 4)},
        {"type": component, "skilldata": skilldata(skill_id, super_form, **numbers), "circollider": "."}]}


def thunder(name, prefix, super_form):
    strike = {"name": "Strike", "length": 1.0, "frames": frames(prefix, 4, 12),
              "color": [{"t": 0.7, "v": "#ffffffff"}, {"t": 1.0, "v": "#ffffff00"}]}
    return {"name": name, "tag": "TianLeiYin", "components": [
        sprite(prefix + "_0", ORDER_SKY),
        {"type": "AnimationPlayer", "defaultState": "Strike", "states": [strike]},
        {"type": "SkiillTianLeiYin", "skilldata": skilldata(2, super_form)}]}


def fire_ball(name, prefix, super_form):
    w, _ = world(prefix + "_0")
    return {"name": name, "tag": "LieHuoQiu", "components": [
        # The area circles with the flame: it lies off the centre, which sits on the hero.
        {"type": "CircleTrigger", "radius": round(w * 0.4, 3), "offset": [ORBIT, 0]},
        {"type": "SkillLieHuoQiu", "skilldata": skilldata(7, super_form), "Fire": "Fire"}],
        "children": [
            {"name": "Fire", "position": [ORBIT, 0, 0], "components": [
                sprite(prefix + "_0", ORDER_FLYING),
                looping("Burn", prefix, 4, 10)]}]}


def tai_chi_array():
    return {"name": "tajizhen", "tag": "TaiJiZhen", "components": [
        sprite("sprites/fx/tajizhen", ORDER_ARRAY),
        {"type": "BoxTrigger", "size": [0.85, 0.85]},
        {"type": "Skill_TaiJiZhen", "skilldata": skilldata(3, False), "TJBox": "."}]}


def tai_chi_bullet():
    w, _ = world("sprites/fx/taijizhenzidan")
    return {"name": "taijizhenzidan", "tag": "TaiJiZhenZiDan", "components": [
        sprite("sprites/fx/taijizhenzidan", ORDER_FLYING),
        {"type": "CircleTrigger", "radius": round(w * 0.45, 3)},
        {"type": "CTaiJiZhenZiDan", "skilldata": skilldata(3, True)}]}


def templates():
    fx = "sprites/fx/"
    return {
        "YuJianShu": sword("YuJianShu", fx + "yujianshu", False),
        "CYuJianShu": sword("CYuJianShu", fx + "cyujianshu", True),
        "HanBingJian": ice_arrow("HanBingJian", fx + "hanbingjian", False),
        "CHanBingJian": ice_arrow("CHanBingJian", fx + "chanbingjian", True),
        "QiGongZhang": palm("QiGongZhang", fx + "qigongzhang", False),
        "CQiGongZhang": palm("CQiGongZhang", fx + "cqigongzhang", True),
        "PoHunBiao": dart("PoHunBiao", fx + "pohunbiao", "PoHunBiao", False),
        "CPoHunBiao": dart("CPoHunBiao", fx + "cpohunbiao", "CPoHunBiao", True),
        "DuTanJue": pool("DuTanJue", fx + "dutanjue", False),
        "CDuTanJue": pool("CDuTanJue", fx + "cdutanjue", True),
        "FeiLaiYun": meteor("FeiLaiYun", fx + "feilaiyun", False),
        "CFeiLaiYun": meteor("CFeiLaiYun", fx + "cfeilaiyun", True),
        "HuoKeng": pulsing_area("HuoKeng", fx + "huokeng", 3, "FeiLaiYun", "SkillFeiLaiYunHuoKeng", 4, False,
                                aoe=CRATER_AOE),
        "CHuoKeng": pulsing_area("CHuoKeng", fx + "chuokeng", 3, "FeiLaiYun", "CHuoKeng", 4, True, aoe=CRATER_AOE),
        "XuKongShi": pulsing_area("XuKongShi", fx + "xukongshi", 4, "XuKongShi", "SkillXuKongShi", 5, False),
        "CXuKongShi": pulsing_area("CXuKongShi", fx + "cxukongshi", 4, "XuKongShi", "SkillXuKongShi", 5, True),
        "TianLeiYun": thunder("TianLeiYun", fx + "tianleiyun", False),
        "CTianLeiYun": thunder("CTianLeiYun", fx + "ctianleiyun", True),
        "LieHuoqiu": fire_ball("LieHuoqiu", fx + "liehuoqiu", False),
        "CLieHuoQiu": fire_ball("CLieHuoQiu", fx + "cliehuoqiu", True),
        "tajizhen": tai_chi_array(),
        "taijizhenzidan": tai_chi_bullet(),
    }


def main():
    PREFABS.mkdir(parents=True, exist_ok=True)
    for name, node in templates().items():
        (PREFABS / f"{name}.json").write_text(json.dumps(node, ensure_ascii=False, indent=1) + "\n")
    print(f"wrote {len(templates())} effect templates to {PREFABS.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
