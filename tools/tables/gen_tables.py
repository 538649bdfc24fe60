#!/usr/bin/env python3
"""Writes the sixteen configuration tables of the game into assets/tables.

Every balance value lives here, so a retune is an edit of this file and one
run:  python3 tools/tables/gen_tables.py [OUTDIR]
The JSON files are committed too; they are what the game reads.
"""

import json
import os
import sys

from names import (BOSSES, CHAR_LINES, COMMON_PROP_NAMES, ENEMIES,
                   FRAGMENT_KINDS, SKILLS, fragment_res, resource_paths)

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "tables"))


def f(x):
    """A float field, rounded so the files stay readable."""
    return round(float(x), 4)


# ---------------------------------------------------------------- skills
#
# Base values of every skill at level 1. Fields a skill does not use stay 0.
# The skill's own effect decides which fields count:
#   sword: count swords, each bouncing through `ejection` enemies
#   thunder: count strikes on random enemies
#   tai chi: the array under the hero, one hit every 2 x hurtinterval
#   meteor: count meteors, the crater burns once a second for staytime
#   void stone: count stones, each burns once a second for staytime
#   soul dart: count darts (at most 8) in fixed directions, slowing to
#              decelerateval units per second for deceleratetime
#   fire balls: count balls circling the hero, rotatespeed degrees a frame
#   ice arrow: count arrows, the burst freezes for `frozen` seconds
#   poison pool: count pools, poisontime ticks of `attack` each
#   palm wave: count waves pushing enemies back for `repel` seconds

SKILL_BASE = {
    1: dict(descript="召唤飞剑斩向敌人，每柄飞剑可在多名敌人间弹射。",
            attack=30, aoe=1.0, count=1, cd=2.0, ejection=2),
    2: dict(descript="引动天雷，劈向随机敌人，单体伤害极高。",
            attack=45, aoe=1.0, count=2, cd=2.5),
    3: dict(descript="脚下展开太极阵，持续伤害阵中敌人。",
            attack=15, aoe=2.5, hurtinterval=0.5),
    4: dict(descript="陨石自天而降，落地后留下灼烧的火坑。",
            attack=30, aoe=1.0, count=1, cd=4.0, staytime=3.0),
    5: dict(descript="在身旁召出虚空石，持续吞噬附近敌人。",
            attack=25, aoe=1.5, count=1, cd=5.0, staytime=4.0),
    6: dict(descript="向四方掷出破魂镖，贯穿敌人并使其减速。",
            attack=30, aoe=1.0, count=2, cd=2.5, decelerateval=0.5,
            deceleratetime=2.0),
    7: dict(descript="火球环绕周身旋转，灼伤靠近的敌人。",
            attack=20, aoe=1.0, count=2, cd=1.0, rotatespeed=3.0),
    8: dict(descript="射出寒冰箭，命中后炸开冰霜，冻结周围敌人。",
            attack=40, aoe=1.2, count=1, cd=3.0, frozen=1.5),
    9: dict(descript="在敌人脚下化出毒潭，使其中毒持续掉血。",
            attack=10, aoe=1.5, count=1, cd=3.0, poisontime=3.0),
    10: dict(descript="推出气功掌，击退沿途敌人。",
             attack=35, aoe=1.0, count=1, cd=2.5, repel=0.5),
}


def skill_table():
    rows = []
    for sid, name, icon, template in SKILLS:
        b = SKILL_BASE[sid]
        rows.append({
            "ID": sid,
            "name": name,
            "descript": b["descript"],
            "lv": 1,
            "attack": b["attack"],
            "aoe": f(b.get("aoe", 1.0)),
            "critical": 0,
            "criticalval": f(0),
            "perfab": template,
            "icon": icon,
            "bind": "",
            "count": b.get("count", 0),
            "cd": f(b.get("cd", 0)),
            "ejection": b.get("ejection", 0),
            "staytime": f(b.get("staytime", 0)),
            "decelerateval": f(b.get("decelerateval", 0)),
            "deceleratetime": f(b.get("deceleratetime", 0)),
            "rotatespeed": f(b.get("rotatespeed", 0)),
            "poisontime": f(b.get("poisontime", 0)),
            "repel": f(b.get("repel", 0)),
            "frozen": f(b.get("frozen", 0)),
            "hurtinterval": f(b.get("hurtinterval", 0)),
            "count2": 0,
            "attack2": 0,
            "defdown": 0,
            "ishave": False,
            "isSuperSkill": False,
        })
    return rows


# ---------------------------------------------------------------- upgrade steps
#
# Ten steps per skill: a skill learned at level 1 reaches level 11 after its
# tenth step, which ends its upgrades and lets a boss drop its super prop.
# Each step is (field, value, text). Percent fields are percent of the
# current value; count, ejection and poisontime are flat.

UP = {
    1: [("count", 1, "飞剑数量+1"),
        ("attackbuf", 30, "飞剑伤害提升30%"),
        ("ejection", 1, "弹射目标+1"),
        ("cd", 10, "冷却时间缩短10%"),
        ("attackbuf", 30, "飞剑伤害提升30%"),
        ("count", 1, "飞剑数量+1"),
        ("ejection", 1, "弹射目标+1"),
        ("aoe", 20, "飞剑变大20%"),
        ("attackbuf", 40, "飞剑伤害提升40%"),
        ("cd", 15, "冷却时间缩短15%")],
    2: [("count", 1, "落雷数量+1"),
        ("attackbuf", 30, "天雷伤害提升30%"),
        ("cd", 10, "冷却时间缩短10%"),
        ("attackbuf", 30, "天雷伤害提升30%"),
        ("count", 1, "落雷数量+1"),
        ("aoe", 25, "雷光范围扩大25%"),
        ("attackbuf", 30, "天雷伤害提升30%"),
        ("cd", 10, "冷却时间缩短10%"),
        ("count", 1, "落雷数量+1"),
        ("attackbuf", 40, "天雷伤害提升40%")],
    3: [("attackbuf", 30, "阵法伤害提升30%"),
        ("aoe", 15, "阵法范围扩大15%"),
        ("hurtinterval", 12, "伤害间隔缩短12%"),
        ("attackbuf", 30, "阵法伤害提升30%"),
        ("aoe", 15, "阵法范围扩大15%"),
        ("hurtinterval", 12, "伤害间隔缩短12%"),
        ("attackbuf", 30, "阵法伤害提升30%"),
        ("aoe", 15, "阵法范围扩大15%"),
        ("hurtinterval", 12, "伤害间隔缩短12%"),
        ("attackbuf", 40, "阵法伤害提升40%")],
    4: [("count", 1, "陨石数量+1"),
        ("attackbuf", 30, "陨石伤害提升30%"),
        ("staytime", 25, "火坑持续时间延长25%"),
        ("count", 1, "陨石数量+1"),
        ("attackbuf", 30, "陨石伤害提升30%"),
        ("cd", 10, "冷却时间缩短10%"),
        ("count", 1, "陨石数量+1"),
        ("attackbuf", 30, "陨石伤害提升30%"),
        ("staytime", 25, "火坑持续时间延长25%"),
        ("attackbuf", 40, "陨石伤害提升40%")],
    5: [("attackbuf", 30, "虚空石伤害提升30%"),
        ("aoe", 20, "吞噬范围扩大20%"),
        ("count", 1, "虚空石数量+1"),
        ("staytime", 25, "存在时间延长25%"),
        ("attackbuf", 30, "虚空石伤害提升30%"),
        ("aoe", 20, "吞噬范围扩大20%"),
        ("count", 1, "虚空石数量+1"),
        ("cd", 10, "冷却时间缩短10%"),
        ("aoe", 20, "吞噬范围扩大20%"),
        ("attackbuf", 40, "虚空石伤害提升40%")],
    6: [("count", 1, "飞镖数量+1"),
        ("attackbuf", 30, "飞镖伤害提升30%"),
        ("decelerateval", 20, "减速效果增强20%"),
        ("count", 1, "飞镖数量+1"),
        ("attackbuf", 30, "飞镖伤害提升30%"),
        ("deceleratetime", 30, "减速时间延长30%"),
        ("count", 1, "飞镖数量+1"),
        ("cd", 10, "冷却时间缩短10%"),
        ("count", 1, "飞镖数量+1"),
        ("attackbuf", 40, "飞镖伤害提升40%")],
    7: [("count", 1, "火球数量+1"),
        ("attackbuf", 30, "火球伤害提升30%"),
        ("rotatespeed", 20, "旋转速度提升20%"),
        ("count", 1, "火球数量+1"),
        ("attackbuf", 30, "火球伤害提升30%"),
        ("aoe", 20, "火球变大20%"),
        ("count", 1, "火球数量+1"),
        ("attackbuf", 30, "火球伤害提升30%"),
        ("aoe", 20, "火球变大20%"),
        ("attackbuf", 40, "火球伤害提升40%")],
    8: [("count", 1, "冰箭数量+1"),
        ("attackbuf", 30, "冰箭伤害提升30%"),
        ("frozen", 25, "冰冻时间延长25%"),
        ("aoe", 20, "冰爆范围扩大20%"),
        ("count", 1, "冰箭数量+1"),
        ("attackbuf", 30, "冰箭伤害提升30%"),
        ("cd", 10, "冷却时间缩短10%"),
        ("aoe", 20, "冰爆范围扩大20%"),
        ("count", 1, "冰箭数量+1"),
        ("attackbuf", 40, "冰箭伤害提升40%")],
    9: [("poisontime", 1, "中毒跳数+1"),
        ("attackbuf", 30, "毒伤提升30%"),
        ("aoe", 20, "毒潭范围扩大20%"),
        ("count", 1, "毒潭数量+1"),
        ("poisontime", 1, "中毒跳数+1"),
        ("attackbuf", 30, "毒伤提升30%"),
        ("aoe", 20, "毒潭范围扩大20%"),
        ("count", 1, "毒潭数量+1"),
        ("poisontime", 1, "中毒跳数+1"),
        ("attackbuf", 40, "毒伤提升40%")],
    10: [("count", 1, "掌风数量+1"),
         ("attackbuf", 30, "掌力提升30%"),
         ("repel", 25, "击退时间延长25%"),
         ("aoe", 20, "掌风变宽20%"),
         ("count", 1, "掌风数量+1"),
         ("attackbuf", 30, "掌力提升30%"),
         ("cd", 10, "冷却时间缩短10%"),
         ("aoe", 20, "掌风变宽20%"),
         ("count", 1, "掌风数量+1"),
         ("attackbuf", 40, "掌力提升40%")],
}

UP_INT = ("count", "attackbuf", "cd", "ejection")
UP_FLOAT = ("aoe", "staytime", "decelerateval", "deceleratetime", "rotatespeed",
            "poisontime", "repel", "frozen", "hurtinterval")


def skill_up_table():
    rows = []
    for sid, _, _, _ in SKILLS:
        for n, (field, value, text) in enumerate(UP[sid], start=1):
            row = {"ID": sid * 100 + n, "skillid": sid, "desript": text}
            for k in UP_INT:
                row[k] = value if k == field else 0
            for k in UP_FLOAT:
                row[k] = f(value) if k == field else f(0)
            row["isselect"] = True
            rows.append(row)
    return rows


# ---------------------------------------------------------------- super forms
#
# `cd` is also added flat to ejection and poisontime when the form is taken,
# so the poison pool's cd doubles as extra poison ticks. hurtinterval is
# added as a percent: negative shortens it.

SUPER = {
    1: ("万剑归宗", "飞剑化作万剑，沿弧线齐斩一敌，伤害大增。",
        dict(count=3, attackbuf=80, cd=20, aoe=20)),
    2: ("九霄神雷", "神雷连劈，落雷更多，伤害大增。",
        dict(count=3, attackbuf=60, cd=15, aoe=50)),
    3: ("两仪微尘阵", "太极阵不断射出阴阳弹，贯穿八方敌人。",
        dict(attackbuf=50, aoe=20, hurtinterval=-20, count2=8, attack2=50)),
    4: ("天外陨星", "陨星更多更猛，火坑燃烧更久。",
        dict(count=2, attackbuf=60, cd=15, staytime=50)),
    5: ("虚空裂界", "虚空石更多、更大，吞噬更久。",
        dict(count=2, attackbuf=60, cd=10, aoe=40, staytime=30)),
    6: ("碎魂千刃", "十二柄魂镖环射四周，无视防御。",
        dict(attackbuf=80, cd=20, aoe=20)),
    7: ("焚天火轮", "火球增至八颗，转得更快，烧得更旺。",
        dict(count=3, attackbuf=60, aoe=30, rotatespeed=30)),
    8: ("玄冰爆", "冰箭更多，冰爆更大，冻结更久。",
        dict(count=2, attackbuf=60, cd=15, aoe=50, frozen=50)),
    9: ("万毒噬心", "毒潭更多更大，中毒跳数+4。",
        dict(count=2, attackbuf=60, cd=4, aoe=40)),
    10: ("排山倒海", "掌风更多更宽，击退更远，伤害大增。",
         dict(count=2, attackbuf=70, cd=15, aoe=60, repel=50)),
}

SUPER_KEYS = ("count", "attackbuf", "cd", "ejection", "aoe", "staytime",
              "decelerateval", "deceleratetime", "rotatespeed", "poisontime",
              "repel", "frozen", "hurtinterval", "count2", "attack2", "defdown")


def super_skill_table():
    rows = []
    for sid, name, _, _ in SKILLS:
        sname, text, vals = SUPER[sid]
        row = {"ID": sid, "skillid": str(sid), "desript": text}
        for k in SUPER_KEYS:
            row[k] = int(vals.get(k, 0))
        rows.append(row)
    return rows


def super_prop_table():
    rows = []
    for sid, name, icon, _ in SKILLS:
        sname, text, _ = SUPER[sid]
        rows.append({
            "type": 1,
            "id": 100 + sid,
            "name": sname,
            "desript": "%s化为%s：%s" % (name, sname, text),
            "superskillid": sid,
            "res": icon,
        })
    return rows


# ---------------------------------------------------------------- battle levels
#
# TotleLv is the total experience at which a level ends. Gems give 100
# (more with the experience bonus). Early levels come every gem or two; the
# step grows by 30 a level, so a long battle reaches level 60 to 90.

FIGHT_LEVELS = 160
EXP_FIRST = 50
EXP_STEP = 30


def fight_lv_table():
    rows, total = [], 0
    for lv in range(1, FIGHT_LEVELS + 1):
        total += EXP_FIRST + EXP_STEP * (lv - 1)
        rows.append({"Lv": lv, "TotleLv": total})
    return rows


# ---------------------------------------------------------------- waves
#
# Wave i (from 1) brings WAVES[i-1] enemies of kind i, one every rushspeed
# seconds. A chapter plays its first `wave` waves.
#
# Every wave lasts about 45 seconds. The first enemy comes within a second
# and they keep coming: six to nine are on screen at once in the first 15
# seconds, a crowd that a hero who stands still cannot outlast (the blade and
# a skill or two keep it off only until the first boss). The spawns quicken
# from one every 0.8 seconds in wave 1 to one every 0.5 in wave 20.

WAVES = [
    (50, 0.8), (60, 0.78), (55, 0.77), (60, 0.75), (65, 0.74),
    (60, 0.72), (55, 0.71), (65, 0.69), (60, 0.67), (70, 0.66),
    (65, 0.64), (70, 0.63), (70, 0.61), (75, 0.59), (80, 0.58),
    (80, 0.56), (85, 0.55), (85, 0.53), (90, 0.52), (95, 0.5),
]


def rush_enemy_table():
    return [{"wave": i + 1, "enemy": n, "rushspeed": f(s)}
            for i, (n, s) in enumerate(WAVES)]


# ---------------------------------------------------------------- enemies
#
# hp, attack, attackspeed (seconds between hits), move (hundredths of a unit
# per second). The hero walks 2.5 x Speed units a second (3 at Speed 1.2);
# only the bats and hawks come close to that. A new account's blade deals 50:
# from the boar on, an enemy takes two swings and reaches the hero between
# them, so a hero that does not move takes the hits.

ENEMY_STATS = {
    1: (45, 12, 1.2, 130),    # wolf: the first pack, one swing each
    2: (67, 15, 1.4, 110),    # boar spirit: sturdier
    3: (75, 15, 1.2, 120),    # skeleton
    4: (60, 13, 1.0, 180),    # bat: fast, frail
    5: (105, 18, 1.2, 125),   # spider
    6: (130, 16, 1.6, 85),    # stone golem: slow, tough
    7: (90, 14, 1.1, 150),    # fox spirit
    8: (170, 18, 1.5, 90),    # tree demon: slow, tough
    9: (110, 16, 1.0, 185),   # fire crow: fast
    10: (160, 19, 1.2, 130),  # ice wraith
    11: (190, 21, 1.2, 140),  # snake spirit
    12: (230, 23, 1.2, 135),  # ghost cultivator
    13: (180, 20, 0.9, 190),  # blood bat: fast
    14: (360, 28, 1.5, 95),   # iron corpse: slow, tough
    15: (280, 25, 1.0, 190),  # thunder hawk: fast
    16: (380, 28, 1.2, 145),  # yaksha
    17: (360, 27, 0.9, 175),  # shadow fiend
    18: (520, 33, 1.3, 130),  # demon general
    19: (560, 34, 1.1, 150),  # rakshasa
    20: (680, 38, 1.1, 150),  # heavenly demon
}

# The first boss (end of waves 3 and 5) is the wall of chapter 1: it hits for
# 120 every 1.5 seconds, so a hero that stands in its way falls within ten
# seconds, and only a hero who kept collecting gems has the skills to kill it
# while walking away.
BOSS_STATS = {
    101: (4000, 120, 1.5, 120),
    102: (2000, 40, 1.5, 115),
    103: (3000, 50, 1.4, 120),
    104: (4500, 60, 1.3, 135),
    105: (6500, 75, 1.5, 105),
    106: (9000, 90, 1.3, 125),
}


def enemy_table():
    rows = []
    for eid, name, perfab in ENEMIES:
        hp, atk, aspd, move = ENEMY_STATS[eid]
        rows.append({"id": eid, "name": name, "hp": hp, "attack": atk,
                     "attackspeed": f(aspd), "move": f(move), "defense": f(0),
                     "perfab": perfab})
    for eid, name, perfab in BOSSES:
        hp, atk, aspd, move = BOSS_STATS[eid]
        rows.append({"id": eid, "name": name, "hp": hp, "attack": atk,
                     "attackspeed": f(aspd), "move": f(move), "defense": f(0),
                     "perfab": perfab})
    return rows


# ---------------------------------------------------------------- boss rushes
#
# A boss comes when the count of spawned ordinary enemies reaches its value.
# Values sit at the end of waves, so every chapter meets the bosses of the
# waves it plays; a chapter's last wave ends with its own boss.

def cumulative_waves():
    out, total = [], 0
    for n, _ in WAVES:
        total += n
        out.append(total)
    return out


BOSS_AT_WAVE = {  # wave number whose last spawn brings the boss
    3: 101, 5: 101, 6: 102, 7: 102, 8: 102, 9: 103, 10: 103, 11: 103,
    12: 104, 13: 104, 14: 104, 15: 105, 16: 105, 17: 105, 18: 106,
    20: 106,
}


def rush_boss_table():
    cum = cumulative_waves()
    rows = []
    for wave in sorted(BOSS_AT_WAVE):
        boss = BOSS_AT_WAVE[wave]
        res = [b[2] for b in BOSSES if b[0] == boss][0]
        rows.append({"Value": cum[wave - 1], "Res": res, "Boss": boss})
    return rows


# ---------------------------------------------------------------- chapters

# Enemy strength by chapter, measured with bladewave-sim over 20 seeds each
# (bench/sim/balance.sh), every cultivation line adding its level's values:
# a new account played by the bot wins chapter 1 in four to four and a half
# minutes and nearly always chapter 5, clears chapter 8 about every other
# time and seldom chapter 11, and never the last chapter, which an account
# with every line, weapon and rank at the top wins about nine times in ten.
# A new account that never moves loses chapter 1 at its first boss.
# The later waves bring stronger kinds of their own, so the multipliers
# rise steadily rather than steeply.
CHAPTER_HP = [1.0, 1.35, 1.75, 2.15, 2.55, 2.95, 3.3, 3.65, 4.0, 4.4,
              4.8, 5.2, 5.7, 6.3, 7.2]
CHAPTER_ATTACK = [1.0, 1.2, 1.4, 1.6, 1.8, 2.0, 2.2, 2.4, 2.6, 2.8,
                  3.0, 3.3, 3.6, 3.9, 4.3]
MOVE_TOP = 1.4  # movement grows geometrically to this at the last chapter

CHAPTERS = [
    # wave count, title, flavour, hint
    (5, "青石古道", "山道夜深，妖狼出没。", "初入仙途，小心前行"),
    (6, "落霞山林", "林间妖气渐浓。", "山猪精横冲直撞"),
    (7, "白骨荒冢", "荒冢之下，白骨起身。", "白骨魔镇守此地"),
    (8, "幽暗蛛窟", "蛛丝遍布，毒雾弥漫。", "当心蝠妖袭扰"),
    (9, "石林迷阵", "石傀儡守护古阵。", "蛛后潜伏其中"),
    (10, "狐仙谷", "狐影幢幢，幻象丛生。", "狐妖惑人心神"),
    (11, "千年树海", "古木成精，枝蔓如刃。", "树妖皮糙肉厚"),
    (12, "焚天火山", "火鸦盘旋，熔岩翻涌。", "九尾天狐现身"),
    (13, "寒冰绝境", "冰魄游荡，寒气彻骨。", "冰火交加，步步惊心"),
    (14, "万蛇沼泽", "沼泽深处，群蛇涌动。", "鬼修夜行"),
    (15, "鬼域冥河", "冥河之畔，鬼修成群。", "熔岩巨灵苏醒"),
    (16, "雷鸣峡谷", "雷鹰裂空，血蝠蔽日。", "铁甲尸刀枪难入"),
    (17, "修罗战场", "夜叉横行，杀气冲天。", "影魅来去无踪"),
    (18, "魔渊边境", "魔气侵体，魔将压阵。", "魔尊之影降临"),
    (20, "天魔殿", "天魔现世，万妖朝宗。", "击败魔尊，荡平妖魔"),
]


CN_NUM = ["一", "二", "三", "四", "五", "六", "七", "八", "九", "十",
          "十一", "十二", "十三", "十四", "十五"]


def chapter_table():
    rows = []
    last = len(CHAPTERS) - 1
    for i, (wave, title, text, hint) in enumerate(CHAPTERS):
        share = i / last
        hp = CHAPTER_HP[i]
        atk = CHAPTER_ATTACK[i]
        move = MOVE_TOP ** share
        rows.append({
            "chapter": i + 1,
            "wave": wave,
            "hp": f(round(hp, 2)),
            "attack": f(round(atk, 2)),
            "move": f(round(move, 2)),
            "tips1": "第%s章 %s" % (CN_NUM[i], title),
            "tips2": "妖物%d波来袭" % wave,
            "tips3": text,
            "tips4": hint,
        })
    return rows


# ---------------------------------------------------------------- common props
#
# Equipment that enemies drop (1 in 100 kills, each piece once a battle).
# attackbuf: percent of the base attack added to the blade; def: defence
# percent; miss: dodge; playerspedd: percent speed; enemyattackspeed: percent
# longer between enemy hits. ID 32 heals at once.

COMMON = {
    1: (1, "粗布缝制的道衣，聊胜于无。防御+2", dict(defv=2)),
    2: (1, "轻便的麻鞋。移速+5%", dict(spd=5)),
    3: (1, "桃木所制，可斩小妖。攻击+10%", dict(atk=10)),
    4: (1, "厚重的铁甲。防御+4", dict(defv=4)),
    5: (1, "轻盈的快靴。移速+8%", dict(spd=8)),
    6: (1, "牛皮护腕。防御+3，闪避+1", dict(defv=3, miss=1)),
    7: (1, "遮风挡雨的竹笠。闪避+3", dict(miss=3)),
    8: (1, "百炼铁剑。攻击+15%", dict(atk=15)),
    9: (1, "兽皮软甲。防御+3", dict(defv=3)),
    10: (1, "可照妖形的铜镜。防御+2，闪避+2", dict(defv=2, miss=2)),
    11: (1, "温润玉簪，身轻如燕。闪避+4", dict(miss=4)),
    12: (1, "惑心符，扰乱妖物心神。敌人攻击间隔+5%", dict(eas=5)),
    13: (1, "道观求来的护身符。防御+5", dict(defv=5)),
    14: (1, "清心铜铃。闪避+2，移速+3%", dict(miss=2, spd=3)),
    15: (2, "青锋三尺，寒光逼人。攻击+25%", dict(atk=25)),
    16: (2, "环环相扣的锁子甲。防御+8", dict(defv=8)),
    17: (2, "穿上如御风而行。移速+12%", dict(spd=12)),
    18: (2, "流云织就的道袍。防御+5，闪避+4", dict(defv=5, miss=4)),
    19: (2, "玄铁护心镜。防御+10", dict(defv=10)),
    20: (2, "灵狐玉佩，趋吉避凶。闪避+7", dict(miss=7)),
    21: (2, "定身符，令妖物迟滞。敌人攻击间隔+10%", dict(eas=10)),
    22: (2, "赤炎淬火的宝刀。攻击+30%，移速+3%", dict(atk=30, spd=3)),
    23: (2, "凌波仙履。移速+10%，闪避+3", dict(spd=10, miss=3)),
    24: (2, "紫金宝冠。防御+6，攻击+10%", dict(defv=6, atk=10)),
    25: (2, "寒玉手镯。防御+4，闪避+5", dict(defv=4, miss=5)),
    26: (3, "乾坤道袍，万法不侵。防御+15", dict(defv=15)),
    27: (3, "太虚神剑，剑气纵横。攻击+60%", dict(atk=60)),
    28: (3, "踏云而行，来去如风。移速+20%，闪避+5", dict(spd=20, miss=5)),
    29: (3, "金丝软甲，刀枪不入。防御+12，闪避+6", dict(defv=12, miss=6)),
    30: (3, "镇魂铃响，妖物失魂。敌人攻击间隔+20%", dict(eas=20)),
    31: (3, "混元宝珠。防御+8，闪避+8，攻击+20%", dict(defv=8, miss=8, atk=20)),
    32: (2, "九转还魂丹，拾取即恢复400点生命。", dict(heal=400)),
}


def common_prop_table():
    rows = []
    for pid, name, res in COMMON_PROP_NAMES:
        rare, text, v = COMMON[pid]
        rows.append({
            "type": 2,
            "ID": pid,
            "name": name,
            "desript": text,
            "rare": rare,
            "res": res,
            "attackbuf": int(v.get("atk", 0)),
            "enemyspeed": f(0),
            "playerspedd": f(v.get("spd", 0)),
            "def": f(v.get("defv", 0)),
            "crt": f(0),
            "enemyattackspeed": f(v.get("eas", 0)),
            "heal": int(v.get("heal", 0)),
            "miss": f(v.get("miss", 0)),
        })
    return rows


# ---------------------------------------------------------------- strengthening
#
# The skill screen's ranks 1 to 30, one row per rank, shared by every skill
# and attribute. Rank 1 is where every skill starts; cost is the fragments
# needed to reach the rank.

RANKS = 30


def skill_rank_table():
    rows = []
    for lv in range(1, RANKS + 1):
        k = lv - 1
        rows.append({
            "attackbuf": 2 * k,
            "crtbuf": f(0.5 * k),
            "crtdagbuf": f(2.0 * k),
            "cdbuf": f(0.5 * k),
            "cost": 0 if lv == 1 else 5 + 3 * (lv - 2) + (lv - 2) * (lv - 2) // 4,
            "level": lv,
        })
    return rows


FRAG_RARE = {1: 1, 2: 2, 3: 3, 4: 4, 5: 2, 6: 1, 7: 2, 8: 3, 9: 3, 10: 1}


def fragment_id(sid, index):
    return sid * 100 + index + 1


def item_table():
    rows = []
    for sid, name, icon, _ in SKILLS:
        for i, (kind, _) in enumerate(FRAGMENT_KINDS):
            rows.append({"ID": fragment_id(sid, i),
                         "res": fragment_res(icon, kind),
                         "rare": FRAG_RARE[sid],
                         "skill": sid})
    return rows


def skill_attribute_table():
    rows = []
    for sid, _, _, _ in SKILLS:
        for i in range(len(FRAGMENT_KINDS)):
            rows.append({"skillid": sid, "suipianid": fragment_id(sid, i), "lv": 1})
    return rows


# ---------------------------------------------------------------- cultivation
#
# Five lines, each raising one of the hero's values; a line's rows carry only
# its own value (the others stay 0). Level 1 is where every account starts
# and adds nothing; cost is the gold for reaching the level.

CHAR_LEVELS = 20
CHAR_MAX = {
    1: ("def", 40.0, "防御", "受到伤害减少%s%%"),
    2: ("miss", 20.0, "闪避", "闪避率+%s"),
    3: ("heal", 6, "回春", "每秒恢复%s点生命"),
    4: ("heallv", 80, "丹心", "每次升级恢复%s点生命"),
    5: ("expup", 100, "悟性", "经验获取+%s%%"),
}
REALMS = ["初窥门径", "略有小成", "登堂入室", "融会贯通", "炉火纯青",
          "出神入化", "返璞归真", "登峰造极"]


def realm_name(line_name, lv):
    stage = min(len(REALMS) - 1, (lv - 1) * len(REALMS) // CHAR_LEVELS)
    return "%s·%s" % (line_name, REALMS[stage])


def char_cost(lv):
    if lv == 1:
        return 0
    return int(round(100 * 1.22 ** (lv - 2), -1))


def char_upgrade_table():
    rows = []
    for cid, line_name, res in CHAR_LINES:
        field, top, _, title = CHAR_MAX[cid]
        for lv in range(1, CHAR_LEVELS + 1):
            share = (lv - 1) / (CHAR_LEVELS - 1)
            value = top * share
            row = {"id": cid, "level": lv, "exp": 0, "def": f(0), "crt": f(0),
                   "miss": f(0), "cd": f(0), "heal": 0, "heallv": 0,
                   "enemyhp": f(0), "enemyspd": 0, "expup": 0,
                   "cost": char_cost(lv), "res": res,
                   "name": realm_name(line_name, lv)}
            if field in ("def", "miss"):
                value = round(value * 2) / 2
                row[field] = f(value)
                shown = ("%g" % value)
            else:
                value = int(round(value))
                row[field] = value
                shown = str(value)
            row["title"] = title % shown
            rows.append(row)
    return rows


# ---------------------------------------------------------------- achievements

ACHIEVEMENTS = {
    1: ("斩妖除魔：累计击杀%d只妖物", [100, 300, 1000, 2000, 5000, 10000]),
    2: ("仙途漫漫：通关第%d章", [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14]),
    4: ("勤修苦练：修炼%d次", [1, 5, 10, 20, 40, 70, 100]),
    5: ("求道问仙：开启宝箱%d次", [1, 5, 10, 20, 50]),
    6: ("天赐机缘：观看广告%d次", [1, 3, 5, 10, 20]),
    7: ("神兵铸魂：铸魂%d次", [1, 3, 5, 10, 15, 20]),
}


def cheng_jiu_table():
    rows = []
    for kind in (1, 2, 4, 5, 6, 7):
        text, goals = ACHIEVEMENTS[kind]
        for rank, goal in enumerate(goals, start=1):
            rows.append({"ID": kind * 100 + rank, "title": text % goal,
                         "leixing": kind,
                         "cishu": 0 if kind == 2 else goal,
                         "rank": rank,
                         "chapter": goal if kind == 2 else 0,
                         "skill": 0, "skilllv": 0})
    return rows


# ---------------------------------------------------------------- weapons
#
# Four weapons of six levels; the last unlocked weapon's level adds its
# attackbuf to the blade. Level 6 lights five stars; reaching it unlocks the
# next weapon.

WEAPONS = [
    (1, "青钢剑", "qinggang", "寻常青钢所铸，修士入门佩剑。",
     [10, 15, 20, 26, 33, 40]),
    (2, "赤霄剑", "chixiao", "剑身赤红，斩妖如切腐木。",
     [45, 55, 66, 78, 91, 105]),
    (3, "湛卢剑", "zhanlu", "古之名剑，剑气凛然。",
     [115, 130, 146, 163, 181, 200]),
    (4, "轩辕剑", "xuanyuan", "上古神兵，一剑可断山河。",
     [215, 235, 256, 278, 301, 325]),
]


def weapon_linghun(wid, lv):
    if lv == 1:
        return 0
    return 100 * wid * (lv - 1) + 50 * (wid - 1) * (lv - 1)


def weapon_table():
    rows = []
    for wid, name, res, text, buffs in WEAPONS:
        for lv, buf in enumerate(buffs, start=1):
            rows.append({"id": wid, "name": name, "level": lv,
                         "linghun": weapon_linghun(wid, lv),
                         "attackbuf": buf, "bufname": "攻击+%d" % buf,
                         "descript": text, "res": res, "isCurLv": False})
    return rows


# ---------------------------------------------------------------- output

TABLES = {
    "SkillJson": skill_table,
    "FightLvJson": fight_lv_table,
    "SkillUpJson": skill_up_table,
    "RushEnemyJson": rush_enemy_table,
    "RushBossJson": rush_boss_table,
    "PropJson": super_prop_table,
    "SuperSkillJson": super_skill_table,
    "EnemyJson": enemy_table,
    "ChapterJson": chapter_table,
    "WeaponJson": weapon_table,
    "ItemJson": item_table,
    "SkillRankJson": skill_rank_table,
    "SkillAttributeJson": skill_attribute_table,
    "CharUpgradeJson": char_upgrade_table,
    "ChengJiuJson": cheng_jiu_table,
    "CommonPropJson": common_prop_table,
}


def dump(rows):
    lines = [json.dumps(r, ensure_ascii=False, separators=(", ", ": ")) for r in rows]
    return '{"data": [\n  ' + ",\n  ".join(lines) + "\n]}\n"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    os.makedirs(out, exist_ok=True)
    for name, make in TABLES.items():
        with open(os.path.join(out, name + ".json"), "w", encoding="utf-8") as fh:
            fh.write(dump(make()))
    with open(os.path.join(HERE, "resources.txt"), "w", encoding="utf-8") as fh:
        fh.write("\n".join(resource_paths()) + "\n")


if __name__ == "__main__":
    main()
