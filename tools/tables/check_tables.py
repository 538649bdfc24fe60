#!/usr/bin/env python3
"""Checks the sixteen tables: shape, key types and the rules between tables.

    python3 tools/tables/check_tables.py [DIR]

Prints every problem with file, record and key; exits 0 only when sound.
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DIR = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "tables"))

I, F, S, B = "int", "float", "text", "bool"

SCHEMA = {
    "SkillJson": dict(ID=I, name=S, descript=S, lv=I, attack=I, aoe=F, critical=I,
                      criticalval=F, perfab=S, icon=S, bind=S, count=I, cd=F,
                      ejection=I, staytime=F, decelerateval=F, deceleratetime=F,
                      rotatespeed=F, poisontime=F, repel=F, frozen=F,
                      hurtinterval=F, count2=I, attack2=I, defdown=I, ishave=B,
                      isSuperSkill=B),
    "SkillUpJson": dict(ID=I, skillid=I, desript=S, count=I, attackbuf=I, cd=I,
                        ejection=I, aoe=F, staytime=F, decelerateval=F,
                        deceleratetime=F, rotatespeed=F, poisontime=F, repel=F,
                        frozen=F, hurtinterval=F, isselect=B),
    "SuperSkillJson": dict(ID=I, skillid=S, desript=S, count=I, attackbuf=I, cd=I,
                           ejection=I, aoe=I, staytime=I, decelerateval=I,
                           deceleratetime=I, rotatespeed=I, poisontime=I, repel=I,
                           frozen=I, hurtinterval=I, count2=I, attack2=I,
                           defdown=I),
    "FightLvJson": dict(Lv=I, TotleLv=I),
    "RushEnemyJson": dict(wave=I, enemy=I, rushspeed=F),
    "RushBossJson": dict(Value=I, Res=S, Boss=I),
    "EnemyJson": dict(id=I, name=S, hp=I, attack=I, attackspeed=F, move=F,
                      defense=F, perfab=S),
    "ChapterJson": dict(chapter=I, wave=I, hp=F, attack=F, move=F, tips1=S,
                        tips2=S, tips3=S, tips4=S),
    "PropJson": dict(type=I, id=I, name=S, desript=S, superskillid=I, res=S),
    "CommonPropJson": dict(type=I, ID=I, name=S, desript=S, rare=I, res=S,
                           attackbuf=I, enemyspeed=F, playerspedd=F, defv=F,
                           crt=F, enemyattackspeed=F, heal=I, miss=F),
    "SkillRankJson": dict(attackbuf=I, crtbuf=F, crtdagbuf=F, cdbuf=F, cost=I,
                          level=I),
    "SkillAttributeJson": dict(skillid=I, suipianid=I, lv=I),
    "CharUpgradeJson": dict(id=I, level=I, exp=I, defv=F, crt=F, miss=F, cd=F,
                            heal=I, heallv=I, enemyhp=F, enemyspd=I, expup=I,
                            cost=I, res=S, name=S, title=S),
    "ChengJiuJson": dict(ID=I, title=S, leixing=I, cishu=I, rank=I, chapter=I,
                         skill=I, skilllv=I),
    "WeaponJson": dict(id=I, name=S, level=I, linghun=I, attackbuf=I, bufname=S,
                       descript=S, res=S, isCurLv=B),
    "ItemJson": dict(ID=I, res=S, rare=I, skill=I),
}
# "def" is a Python keyword; the schema spells it defv.
for _t in ("CommonPropJson", "CharUpgradeJson"):
    SCHEMA[_t]["def"] = SCHEMA[_t].pop("defv")

INT_MIN, INT_MAX = -2 ** 31, 2 ** 31 - 1


class Checker:
    def __init__(self, folder):
        self.folder = folder
        self.errors = []
        self.t = {}

    def err(self, table, index, key, text):
        where = table + ".json"
        if index is not None:
            where += " data[%d]" % index
        if key:
            where += "." + key
        self.errors.append("%s: %s" % (where, text))

    def load(self):
        for name, schema in SCHEMA.items():
            path = os.path.join(self.folder, name + ".json")
            try:
                with open(path, encoding="utf-8") as fh:
                    doc = json.load(fh, object_pairs_hook=self.no_dupes)
            except (OSError, ValueError) as e:
                self.err(name, None, None, "cannot read: %s" % e)
                self.t[name] = []
                continue
            if not isinstance(doc, dict) or list(doc.keys()) != ["data"] \
                    or not isinstance(doc["data"], list):
                self.err(name, None, None, 'must be an object with one key "data" holding an array')
                self.t[name] = []
                continue
            rows = doc["data"]
            for i, r in enumerate(rows):
                if not isinstance(r, dict):
                    self.err(name, i, None, "record is not an object")
                    continue
                for k, v in r.items():
                    if k not in schema:
                        self.err(name, i, k, "unknown key (the game ignores it)")
                        continue
                    self.check_type(name, i, k, schema[k], v)
            self.t[name] = [r for r in rows if isinstance(r, dict)]

    @staticmethod
    def no_dupes(pairs):
        keys = [k for k, _ in pairs]
        if len(keys) != len(set(keys)):
            raise ValueError("a key is given twice in one object")
        return dict(pairs)

    def check_type(self, table, i, k, kind, v):
        if kind == I:
            ok = isinstance(v, int) and not isinstance(v, bool) and INT_MIN <= v <= INT_MAX
        elif kind == F:
            ok = isinstance(v, (int, float)) and not isinstance(v, bool)
        elif kind == S:
            ok = isinstance(v, str)
        else:
            ok = isinstance(v, bool)
        if not ok:
            self.err(table, i, k, "expected %s, found %r" % (kind, v))

    def rows(self, name):
        return self.t.get(name, [])

    def check_rules(self):
        skills = self.rows("SkillJson")
        skill_ids = [s.get("ID", 0) for s in skills]
        if sorted(skill_ids) != list(range(1, 11)):
            self.err("SkillJson", None, None, "skill ids must be 1 to 10, found %s" % skill_ids)
        for i, s in enumerate(skills):
            for k in ("name", "descript", "icon"):
                if not s.get(k):
                    self.err("SkillJson", i, k, "must not be empty")
            if s.get("lv", 0) < 1:
                self.err("SkillJson", i, "lv", "a skill starts at level 1 or more")
            if s.get("ID") not in (3, 7) and s.get("cd", 0) <= 0:
                self.err("SkillJson", i, "cd", "a skill on a timer needs a cooldown above 0")
            if s.get("ID") == 6 and s.get("count", 0) > 8:
                self.err("SkillJson", i, "count", "the soul dart has 8 directions")

        # upgrade queues
        ups = self.rows("SkillUpJson")
        per_skill = {}
        for i, u in enumerate(ups):
            per_skill.setdefault(u.get("skillid", 0), []).append(u)
            if not u.get("desript"):
                self.err("SkillUpJson", i, "desript", "must not be empty")
        supers = {s.get("ID") for s in self.rows("SuperSkillJson")}
        props = {p.get("superskillid") for p in self.rows("PropJson")}
        for sid, steps in per_skill.items():
            if sid not in skill_ids:
                self.err("SkillUpJson", None, None, "steps for skill %d, which the skill table lacks" % sid)
            if sid not in supers:
                self.err("SuperSkillJson", None, None, "no super form for skill %d" % sid)
            if sid not in props:
                self.err("PropJson", None, None, "no super prop for skill %d" % sid)
            base_lv = next((s.get("lv", 1) for s in skills if s.get("ID") == sid), 1)
            if base_lv + len(steps) < 11:
                self.err("SkillUpJson", None, None,
                         "skill %d cannot reach level 11 (%d steps)" % (sid, len(steps)))
        for sid in skill_ids:
            if sid not in per_skill:
                self.err("SkillUpJson", None, None, "skill %d has no upgrade steps" % sid)
        # the soul dart and tai chi bullets stay within 8 directions at their top
        dart = next((s for s in skills if s.get("ID") == 6), None)
        if dart:
            top = dart.get("count", 0) + sum(u.get("count", 0) for u in per_skill.get(6, []))
            sup = next((s for s in self.rows("SuperSkillJson") if s.get("ID") == 6), {})
            if top > 8 or top + sup.get("count", 0) > 8:
                self.err("SkillUpJson", None, None, "soul dart count can pass 8")
        for i, s in enumerate(self.rows("SuperSkillJson")):
            if s.get("count2", 0) > 8:
                self.err("SuperSkillJson", i, "count2", "at most 8 bullet directions")

        for i, p in enumerate(self.rows("PropJson")):
            if p.get("type") != 1:
                self.err("PropJson", i, "type", "super props have type 1")
            if p.get("superskillid") not in skill_ids:
                self.err("PropJson", i, "superskillid", "no such skill")
            if not p.get("res"):
                self.err("PropJson", i, "res", "must not be empty")

        # battle levels
        prev = 0
        for i, r in enumerate(self.rows("FightLvJson")):
            if r.get("Lv") != i + 1:
                self.err("FightLvJson", i, "Lv", "levels must run 1, 2, 3 ...")
            if r.get("TotleLv", 0) <= prev:
                self.err("FightLvJson", i, "TotleLv", "must grow from level to level")
            prev = r.get("TotleLv", 0)

        # chapters, waves, enemies
        chapters = self.rows("ChapterJson")
        waves = self.rows("RushEnemyJson")
        enemies = self.rows("EnemyJson")
        if len(chapters) < 15:
            self.err("ChapterJson", None, None, "at least 15 chapters, found %d" % len(chapters))
        for i, c in enumerate(chapters):
            w = c.get("wave", 0)
            if w < 1 or w > len(waves):
                self.err("ChapterJson", i, "wave", "needs 1 to %d waves, found %d" % (len(waves), w))
            if w > len(enemies):
                self.err("ChapterJson", i, "wave", "the enemy table has no record for every wave")
            for k in ("hp", "attack", "move"):
                if c.get(k, 0) <= 0:
                    self.err("ChapterJson", i, k, "multiplier must be above 0")
        for i, w in enumerate(waves):
            if w.get("enemy", 0) < 0:
                self.err("RushEnemyJson", i, "enemy", "negative count")
            if w.get("rushspeed", 0) <= 0:
                self.err("RushEnemyJson", i, "rushspeed", "must be above 0")
        if waves and waves[0].get("enemy", 0) <= 0:
            self.err("RushEnemyJson", 0, "enemy", "the first wave must bring enemies")
        ids = [e.get("id") for e in enemies]
        if len(ids) != len(set(ids)):
            self.err("EnemyJson", None, None, "enemy ids must be unique")
        for i, e in enumerate(enemies):
            if not e.get("perfab"):
                self.err("EnemyJson", i, "perfab", "must not be empty")
            if e.get("hp", 0) <= 0:
                self.err("EnemyJson", i, "hp", "must be above 0")
            if e.get("attackspeed", 0) <= 0:
                self.err("EnemyJson", i, "attackspeed", "must be above 0")
        ordinary = {e.get("perfab") for e in enemies[:len(waves)]}
        total = sum(w.get("enemy", 0) for w in waves)
        for i, b in enumerate(self.rows("RushBossJson")):
            if b.get("Boss") not in ids:
                self.err("RushBossJson", i, "Boss", "no enemy with id %r" % b.get("Boss"))
            if not (1 <= b.get("Value", 0) <= total):
                self.err("RushBossJson", i, "Value", "never reached by the waves")
            boss = next((e for e in enemies if e.get("id") == b.get("Boss")), None)
            if boss and enemies.index(boss) < len(waves):
                self.err("RushBossJson", i, "Boss", "names an enemy that is also a wave's kind")
        del ordinary

        # common props
        cps = self.rows("CommonPropJson")
        for i, p in enumerate(cps):
            if p.get("type") != 2:
                self.err("CommonPropJson", i, "type", "common props have type 2")
            if p.get("rare") not in (1, 2, 3):
                self.err("CommonPropJson", i, "rare", "rarity must be 1, 2 or 3")
            if not p.get("res"):
                self.err("CommonPropJson", i, "res", "must not be empty")
        heal = [p for p in cps if p.get("ID") == 32]
        if not heal or heal[0].get("heal", 0) <= 0:
            self.err("CommonPropJson", None, None, "the healing prop with ID 32 must heal")
        cids = [p.get("ID") for p in cps]
        if len(cids) != len(set(cids)):
            self.err("CommonPropJson", None, None, "prop ids must be unique")

        # ranks
        ranks = self.rows("SkillRankJson")
        levels = [r.get("level") for r in ranks]
        if levels != list(range(1, 31)):
            self.err("SkillRankJson", None, None, "ranks must be 1 to 30 in order")

        # fragments
        items = self.rows("ItemJson")
        by_skill = {}
        for it in items:
            by_skill.setdefault(it.get("skill"), []).append(it)
        for sid in skill_ids:
            if len(by_skill.get(sid, [])) != 4:
                self.err("ItemJson", None, None, "skill %d needs four fragments" % sid)
        for tier in (1, 2, 3, 4):
            if not by_skill.get(tier):
                self.err("ItemJson", None, None, "shop tier %d has no fragments" % tier)
        item_ids = [it.get("ID") for it in items]
        if len(item_ids) != len(set(item_ids)):
            self.err("ItemJson", None, None, "fragment ids must be unique")
        for i, a in enumerate(self.rows("SkillAttributeJson")):
            it = next((x for x in items if x.get("ID") == a.get("suipianid")), None)
            if it is None:
                self.err("SkillAttributeJson", i, "suipianid", "no such fragment")
            elif it.get("skill") != a.get("skillid"):
                self.err("SkillAttributeJson", i, "skillid", "fragment belongs to skill %r" % it.get("skill"))

        # character upgrades
        lines = {}
        for i, r in enumerate(self.rows("CharUpgradeJson")):
            lines.setdefault(r.get("id"), []).append((i, r))
        if sorted(lines) != list(range(1, len(lines) + 1)):
            self.err("CharUpgradeJson", None, None, "line ids must run 1 to n")
        for cid, rs in lines.items():
            for n, (i, r) in enumerate(rs, start=1):
                if r.get("level") != n:
                    self.err("CharUpgradeJson", i, "level", "levels must run 1 to n in order")
                if r.get("cost", 0) < 0:
                    self.err("CharUpgradeJson", i, "cost", "negative cost")
                if not r.get("res"):
                    self.err("CharUpgradeJson", i, "res", "must not be empty")

        # achievements
        kinds = {}
        for i, r in enumerate(self.rows("ChengJiuJson")):
            kinds.setdefault(r.get("leixing"), []).append((i, r))
        for k in (1, 2, 4, 5, 6, 7):
            if len(kinds.get(k, [])) < 2:
                self.err("ChengJiuJson", None, None, "type %d needs several stages" % k)
        for k, rs in kinds.items():
            for n, (i, r) in enumerate(rs, start=1):
                if r.get("rank") != n:
                    self.err("ChengJiuJson", i, "rank", "stages must run 1 to n")
                if k == 2 and not (1 <= r.get("chapter", 0) < len(chapters)):
                    self.err("ChengJiuJson", i, "chapter", "must be a chapter that can be passed")

        # weapons
        wps = {}
        order = []
        for i, r in enumerate(self.rows("WeaponJson")):
            if r.get("id") not in wps:
                order.append(r.get("id"))
            wps.setdefault(r.get("id"), []).append((i, r))
        if not wps:
            self.err("WeaponJson", None, None, "needs at least one weapon")
        if len(wps) > 4:
            self.err("WeaponJson", None, None, "the weapon screen shows at most four weapons")
        if order != sorted(order):
            self.err("WeaponJson", None, None, "weapons must come in ascending id order")
        for wid, rs in wps.items():
            if len(rs) < 6:
                self.err("WeaponJson", None, None, "weapon %r needs six levels" % wid)
            for n, (i, r) in enumerate(rs, start=1):
                if r.get("level") != n:
                    self.err("WeaponJson", i, "level", "levels must run 1 to n in order")

    def run(self):
        self.load()
        self.check_rules()
        return self.errors


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_DIR
    errors = Checker(folder).run()
    for e in errors:
        print(e)
    if errors:
        print("%d problem(s)" % len(errors))
        return 1
    print("tables sound")
    return 0


if __name__ == "__main__":
    sys.exit(main())
