#!/usr/bin/env python3
"""A rough battle model for tuning the tables by hand.

It follows the battle rules (spawning, the 100-enemy cap, bosses, waves,
skills and their upgrades, props, experience, contact hits) on a plain 2D
plane with guessed sizes for the effect areas, and a simple kiting bot.
It is a quick compass for balance, not the game: the real battle and its
templates decide.

    python3 tools/tables/roughsim.py --chapter 1 --profile new --runs 5
"""

import argparse
import json
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "tables"))

DT = 0.05            # model step, seconds
FPS = 60.0           # frames a second, for the per-frame turning of the fire balls
HERO_R = 0.45
ENEMY_R = 0.4
BOSS_R = 1.0
BLADE_R = 1.6        # reach of the blade swing
ORBIT_R = 1.6        # fire-ball orbit
CRATER_AOE = 1.5     # the meteor template's own aoe, which its crater takes
GRID = 2.0


def load(folder):
    t = {}
    for name in os.listdir(folder):
        if name.endswith(".json"):
            with open(os.path.join(folder, name), encoding="utf-8") as fh:
                t[name[:-5]] = json.load(fh)["data"]
    return t


def profile_values(t, kind, base):
    """Hero values for a new or a fully upgraded account."""
    p = dict(base)
    lines = {}
    for r in t["CharUpgradeJson"]:
        lines.setdefault(r["id"], []).append(r)
    weapons = {}
    for r in t["WeaponJson"]:
        weapons.setdefault(r["id"], []).append(r)
    if kind == "new":
        rows = [rs[0] for rs in lines.values()]
        weapon = list(weapons.values())[0][0]
    elif kind == "mid":
        rows = [rs[len(rs) // 2] for rs in lines.values()]
        ws = list(weapons.values())
        weapon = ws[len(ws) // 2 - 1][-1]
    else:
        rows = [rs[-1] for rs in lines.values()]
        weapon = list(weapons.values())[-1][-1]
    # each line adds the value it carries
    p["Defened"] = base["BaseDefened"] + sum(r["def"] for r in rows)
    p["Miss"] = base["BaseMiss"] + sum(r["miss"] for r in rows)
    p["Healthy"] = base["BaseHealthy"] + sum(r["heal"] for r in rows)
    p["HealLv"] = base["BaseHealLv"] + sum(r["heallv"] for r in rows)
    p["ExpBuf"] = base["BaseExpBuf"] + sum(r["expup"] for r in rows)
    p["Exp"] = base["BaseExp"] + sum(r["exp"] for r in rows)
    p["Attack"] = base["BaseAttack"] + weapon["attackbuf"]
    p["Hp"] = base["BaseHp"]
    p["Speed"] = base["BaseSpeed"]
    return p


class Enemy:
    __slots__ = ("x", "y", "hp", "attack", "move", "aspd", "boss", "speed", "tt",
                 "frozen_until", "slow_until", "kb_until", "kbx", "kby",
                 "poison_left", "poison_dmg", "poison_next", "dead", "r", "touch")

    def __init__(self, x, y, rec, boss):
        self.x, self.y = x, y
        self.hp = rec["hp"]
        self.attack = rec["attack"]
        self.move = rec["move"]
        self.aspd = rec["attackspeed"]
        self.boss = boss
        self.speed = self.move / 100.0
        self.tt = 0.0
        self.frozen_until = -1
        self.slow_until = -1
        self.kb_until = -1
        self.kbx = self.kby = 0.0
        self.poison_left = 0
        self.poison_dmg = 0
        self.poison_next = 0
        self.dead = False
        self.r = BOSS_R if boss else ENEMY_R
        self.touch = False


class Battle:
    def __init__(self, t, chapter, hero, seed, verbose=False, attention=0.5):
        self.t = t
        self.rng = random.Random(seed)
        self.verbose = verbose
        self.attention = attention
        self.ch = t["ChapterJson"][chapter - 1]
        self.waves = [dict(w) for w in t["RushEnemyJson"][:self.ch["wave"]]]
        self.total = sum(w["enemy"] for w in self.waves)
        self.bosses = t["RushBossJson"]
        self.enemy_recs = t["EnemyJson"]
        self.hero = hero
        self.hp = hero["Hp"]
        self.HP = hero["Hp"]
        self.attack = hero["Attack"]
        self.defened = hero["Defened"]
        self.miss = hero["Miss"]
        self.speed = hero["Speed"]
        self.each_exp = 100 + 100 * hero["ExpBuf"] / 100.0
        self.exp = hero["Exp"]
        self.lv = 1
        self.x = self.y = 0.0
        self.heading = 0.0
        self.enemies = []
        self.spawned = 0
        self.dead_count = 0
        self.total_kill = self.total
        self.time = 0.0
        self.next_spawn = self.waves[0]["rushspeed"]
        self.skills = {s["ID"]: dict(s) for s in t["SkillJson"]}
        self.queues = {}
        for u in t["SkillUpJson"]:
            self.queues.setdefault(u["skillid"], []).append(u)
        self.sprop_dropped = {k: False for k in self.queues}
        self.commons = [dict(p) for p in t["CommonPropJson"]]
        self.held = []
        self.enemy_as_mod = 0.0
        self.timers = {}       # skill id -> next release time
        self.effects = []
        self.fireballs = []
        self.taiji = None
        self.taiji_bullet_timers = []
        self.next_blade = 0.0
        self.next_regen = 0.0
        self.damage = {}
        self.levelups = 0
        self.supers = []
        self.max_alive = 0
        self.prune_due = False
        self.timeline = False
        self.next_line = 60
        self.last_done = 0
        self.taken = 0
        self.add_exp(self.exp)

    # ---------------------------------------------------------- helpers
    def log(self, *a):
        if self.verbose:
            print("%7.1f" % self.time, *a)

    def alive(self):
        return [e for e in self.enemies if not e.dead]

    def hit(self, e, dmg, src):
        if e.dead:
            return
        dmg = int(dmg)
        e.hp -= dmg
        self.damage[src] = self.damage.get(src, 0) + dmg
        if e.hp <= 0:
            self.die(e)

    def die(self, e):
        e.dead = True
        self.dead_count += 1
        self.prune_due = True
        if self.rng.randrange(100) < 60:
            self.exp += self.each_exp
            self.add_exp(self.exp)
        if self.rng.randrange(100) < 1 and self.commons:
            k = self.rng.randrange(len(self.commons))
            self.pick_common(self.commons.pop(k))
        if e.boss:
            for key, q in self.queues.items():
                if q or self.sprop_dropped[key]:
                    continue
                self.sprop_dropped[key] = True
                self.equip_super(key)
                break

    # ---------------------------------------------------------- props
    def pick_common(self, p):
        if p["ID"] == 32:
            self.hp += p["heal"]
            return
        if len(self.held) >= 6:
            return
        self.held.append(p)
        self.attack += int(p["attackbuf"] / 100.0 * self.hero["BaseAttack"])
        self.miss += p["miss"]
        self.speed *= 1 + p["playerspedd"] / 100.0
        self.defened += p["def"]
        self.enemy_as_mod += p["enemyattackspeed"]
        self.log("prop", p["name"])

    def equip_super(self, sid):
        k = self.skills[sid]
        s = next(r for r in self.t["SuperSkillJson"] if r["ID"] == sid)
        k["aoe"] += s["aoe"] / 100.0 * k["aoe"]
        k["cd"] -= s["cd"] / 100.0 * k["cd"]
        k["ejection"] += s["cd"]
        k["count"] += s["count"]
        k["attack"] += int(s["attackbuf"] / 100.0 * k["attack"])
        k["staytime"] += s["staytime"] / 100.0 * k["staytime"]
        k["decelerateval"] -= s["decelerateval"] / 100.0 * k["decelerateval"]
        k["deceleratetime"] += s["deceleratetime"] / 100.0 * k["deceleratetime"]
        k["rotatespeed"] += s["rotatespeed"] / 100.0 * k["rotatespeed"]
        k["poisontime"] += s["cd"]
        k["repel"] += s["repel"] / 100.0 * k["repel"]
        k["frozen"] += s["frozen"] / 100.0 * k["frozen"]
        k["hurtinterval"] += s["hurtinterval"] / 100.0 * k["hurtinterval"]
        k["attack2"], k["count2"] = s["attack2"], s["count2"]
        k["isSuperSkill"] = True
        self.supers.append(sid)
        self.log("SUPER", k["name"])
        self.skill_changed(k)

    # ---------------------------------------------------------- levels
    def add_exp(self, exp):
        L = 0
        for r in self.t["FightLvJson"]:
            if r["TotleLv"] >= exp:
                L = r["Lv"]
                break
        if L > self.lv:
            self.hp = min(self.HP, self.hp + self.hero["HealLv"])
            self.levelups += 1
            self.choose()
        if L:
            self.lv = L

    def choose(self):
        cands = [s for s in self.skills.values() if self.queues[s["ID"]]]
        if not cands:
            return
        offers = self.rng.sample(cands, min(3, len(cands)))
        owned = [s for s in self.skills.values() if s["ishave"]]
        ups = [s for s in offers if s["ishave"]]
        new = [s for s in offers if not s["ishave"]]
        if new and (len(owned) < 4 or not ups):
            pick = new[0]
        else:
            pick = max(ups, key=lambda s: s["lv"])
        self.pick(pick)

    def pick(self, s):
        q = self.queues[s["ID"]]
        if s["ishave"]:
            u = q.pop(self.rng.randrange(len(q)))
            s["aoe"] += u["aoe"] / 100.0 * s["aoe"]
            s["cd"] -= u["cd"] / 100.0 * s["cd"]
            s["ejection"] += u["ejection"]
            s["count"] += u["count"]
            s["attack"] += int(u["attackbuf"] / 100.0 * s["attack"])
            s["staytime"] += u["staytime"] / 100.0 * s["staytime"]
            s["decelerateval"] -= u["decelerateval"] / 100.0 * s["decelerateval"]
            s["deceleratetime"] += u["deceleratetime"] / 100.0 * s["deceleratetime"]
            s["rotatespeed"] += u["rotatespeed"] / 100.0 * s["rotatespeed"]
            s["poisontime"] += u["poisontime"]
            s["repel"] += u["repel"] / 100.0 * s["repel"]
            s["frozen"] += u["frozen"] / 100.0 * s["frozen"]
            s["hurtinterval"] -= u["hurtinterval"] / 100.0 * s["hurtinterval"]
            s["lv"] += 1
            if s["lv"] >= 11:
                q.clear()
        else:
            s["ishave"] = True
        self.skill_changed(s)

    def skill_changed(self, s):
        sid = s["ID"]
        if sid == 3:
            self.taiji = {"s": s, "t": 0.0, "on": True, "fresh": True}
            if s["isSuperSkill"]:
                self.taiji_bullet_timers.append(self.time)
        elif sid == 7:
            self.fireballs = []
            n = s["count"]
            for i in range(n):
                self.fireballs.append({"a": 360.0 / n * i, "s": s, "inside": set()})
        else:
            self.timers[sid] = self.time + 1.0

    # ---------------------------------------------------------- spawning
    def spawn(self):
        alive = self.alive()
        k = next((i for i, w in enumerate(self.waves) if w["enemy"] > 0), None)
        if k is None:
            self.next_spawn = math.inf
            return
        if len(alive) >= 100:
            self.next_spawn = self.time + self.waves[k]["rushspeed"]
            return
        w = self.waves[k]
        w["enemy"] -= 1
        rec = self.enemy_recs[k]
        c = self.ch
        r = dict(rec)
        r["attack"] = int(c["attack"] * rec["attack"])
        r["hp"] = int(c["hp"] * rec["hp"])
        r["move"] = rec["move"] * c["move"]
        r["attackspeed"] = rec["attackspeed"] + rec["attackspeed"] * self.enemy_as_mod / 100.0
        px, py = self.x, self.y
        x = self.rng.uniform(px - 5, px + 5)
        if px - 2.5 < x < px + 2.5:
            if self.rng.randrange(1, 3) == 1:
                y = self.rng.uniform(py + 5, py + 10)
            else:
                y = self.rng.uniform(py - 10, py - 5)
        else:
            y = self.rng.uniform(py - 10, py + 10)
        self.enemies.append(Enemy(x, y, r, False))
        self.spawned += 1
        for b in self.bosses:
            if b["Value"] == self.spawned:
                rec = next(e for e in self.enemy_recs if e["id"] == b["Boss"])
                r = dict(rec)
                r["attack"] = int(c["attack"] * rec["attack"])
                r["hp"] = int(c["hp"] * rec["hp"])
                r["move"] = rec["move"] * c["move"]
                bx = self.rng.randrange(int(px) - 5, int(px) + 5)
                by = self.rng.randrange(int(py) - 10, int(py) + 10)
                self.enemies.append(Enemy(bx, by, r, True))
                self.total_kill += 1
                self.log("boss", rec["name"], r["hp"])
        self.next_spawn = self.time + w["rushspeed"]

    def prune(self):
        self.enemies = [e for e in self.enemies if not e.dead]
        for e in self.enemies:
            if math.hypot(e.x - self.x, e.y - self.y) > 14:
                e.x = self.rng.randrange(int(self.x) - 5, int(self.x) + 5)
                e.y = self.rng.randrange(int(self.y) - 10, int(self.y) + 10)

    # ---------------------------------------------------------- grid
    def build_grid(self):
        g = {}
        for e in self.enemies:
            if not e.dead:
                g.setdefault((int(e.x // GRID), int(e.y // GRID)), []).append(e)
        self.grid = g

    def near(self, x, y, r):
        out = []
        r2 = r + BOSS_R
        x0, x1 = int((x - r2) // GRID), int((x + r2) // GRID)
        y0, y1 = int((y - r2) // GRID), int((y + r2) // GRID)
        for gx in range(x0, x1 + 1):
            for gy in range(y0, y1 + 1):
                for e in self.grid.get((gx, gy), ()):
                    if not e.dead and (e.x - x) ** 2 + (e.y - y) ** 2 <= (r + e.r) ** 2:
                        out.append(e)
        return out

    # ---------------------------------------------------------- releases
    def release(self, sid):
        s = self.skills[sid]
        if sid in (1, 2, 4, 8, 9, 10):
            self.prune()
        alive = self.alive()
        n = len(alive)
        sup = s["isSuperSkill"]
        px, py = self.x, self.y
        if sid == 1:
            if n == 0:
                return
            if sup:
                tgt = self.rng.choice(alive)
                for _ in range(s["count"]):
                    self.effects.append({"k": "csword", "x": px, "y": py, "tx": tgt.x, "ty": tgt.y,
                                         "s": s, "inside": set(), "end": self.time + 5,
                                         "mx": px + self.rng.uniform(-3, 3),
                                         "my": py + self.rng.uniform(-3, 3), "p": 0.0})
            else:
                for _ in range(min(s["count"], n)):
                    k = min(n, s["ejection"])
                    pts = [(e.x, e.y) for e in self.rng.sample(alive, k)]
                    self.effects.append({"k": "sword", "x": px, "y": py, "pts": pts, "s": s,
                                         "inside": set(), "end": self.time + 10})
        elif sid == 2:
            for _ in range(min(s["count"], n)):
                self.hit(self.rng.choice(alive), s["attack"], sid)
        elif sid == 4:
            for _ in range(s["count"]):
                tx = self.rng.uniform(px - 4, px + 4)
                ty = self.rng.uniform(py - 8, py + 2)
                fall = math.hypot(tx - self.rng.uniform(px - 4, px + 4), ty - (py + 11)) / 8.0
                self.effects.append({"k": "area", "x": tx, "y": ty + 0.5, "r": 0.5 * CRATER_AOE * (1.4 if sup else 1),
                                     "s": s, "next": self.time + fall, "end": self.time + fall + s["staytime"],
                                     "start": self.time + fall})
        elif sid == 5:
            for _ in range(s["count"]):
                tx = self.rng.uniform(px - 4, px + 4)
                ty = self.rng.uniform(py - 8, py + 2)
                self.effects.append({"k": "area", "x": tx, "y": ty, "r": 0.5 * s["aoe"], "s": s,
                                     "next": self.time, "end": self.time + s["staytime"],
                                     "start": self.time})
        elif sid == 6:
            if sup:
                dirs = [(math.cos(math.radians(a)), math.sin(math.radians(a))) for a in range(0, 360, 30)]
            else:
                d8 = [(1, 0), (0, 1), (-1, 0), (0, -1), (1, 1), (-1, 1), (-1, -1), (1, -1)]
                dirs = [(dx / math.hypot(dx, dy), dy / math.hypot(dx, dy)) for dx, dy in d8][:s["count"]]
            for dx, dy in dirs:
                self.effects.append({"k": "dart", "x": px, "y": py, "dx": dx, "dy": dy, "s": s,
                                     "inside": set(), "end": self.time + 3, "sup": sup})
        elif sid == 8:
            for _ in range(min(s["count"], n)):
                e = self.rng.choice(alive)
                self.effects.append({"k": "ice", "x": px, "y": py, "tx": e.x, "ty": e.y, "s": s,
                                     "end": self.time + 10})
        elif sid == 9:
            if n == 0:
                return
            for _ in range(s["count"]):
                e = self.rng.choice(alive)
                self.effects.append({"k": "pool", "x": e.x, "y": e.y, "r": 0.5 * s["aoe"], "s": s,
                                     "inside": set(), "end": self.time + 1.4})
        elif sid == 10:
            for _ in range(min(s["count"], n)):
                e = self.rng.choice(alive)
                self.effects.append({"k": "palm", "x": px, "y": py, "tx": e.x, "ty": e.y, "s": s,
                                     "inside": set()})

    # ---------------------------------------------------------- effects
    def step_effects(self):
        keep = []
        for fx in self.effects:
            k = fx["k"]
            s = fx["s"]
            sid = s["ID"]
            if k == "area":
                if self.time >= fx["end"]:
                    continue
                if self.time >= fx["next"]:
                    fx["next"] += 1.0
                    for e in self.near(fx["x"], fx["y"], fx["r"]):
                        self.hit(e, s["attack"], sid)
                keep.append(fx)
            elif k in ("sword", "dart", "palm", "bullet", "csword"):
                if k == "sword":
                    if not fx["pts"] or self.time >= fx["end"]:
                        continue
                    tx, ty = fx["pts"][0]
                    d = math.hypot(tx - fx["x"], ty - fx["y"]) or 1e-6
                    fx["x"] += (tx - fx["x"]) / d * 5 * DT
                    fx["y"] += (ty - fx["y"]) / d * 5 * DT
                    r = 0.35 * s["aoe"]
                elif k == "csword":
                    if self.time >= fx["end"] or fx["p"] >= 1:
                        continue
                    d = math.hypot(fx["tx"] - fx["x"], fx["ty"] - fx["y"]) or 1e-6
                    fx["p"] = min(1.0, fx["p"] + 8.0 / d * DT)
                    p = fx["p"]
                    ax = fx["x"] + (fx["mx"] - fx["x"]) * p
                    ay = fx["y"] + (fx["my"] - fx["y"]) * p
                    bx = fx["mx"] + (fx["tx"] - fx["mx"]) * p
                    by = fx["my"] + (fx["ty"] - fx["my"]) * p
                    fx["x"], fx["y"] = ax + (bx - ax) * p, ay + (by - ay) * p
                    r = 0.35 * s["aoe"]
                elif k in ("dart", "bullet"):
                    if self.time >= fx["end"]:
                        continue
                    v = 5 if k == "dart" else 10
                    fx["x"] += fx["dx"] * v * DT
                    fx["y"] += fx["dy"] * v * DT
                    r = 0.25 * s["aoe"] if k == "dart" else 0.3
                else:
                    d = math.hypot(fx["tx"] - fx["x"], fx["ty"] - fx["y"])
                    if d <= 8 * DT:
                        continue
                    fx["x"] += (fx["tx"] - fx["x"]) / d * 8 * DT
                    fx["y"] += (fx["ty"] - fx["y"]) / d * 8 * DT
                    r = 0.4 * s["aoe"]
                now = set()
                for e in self.near(fx["x"], fx["y"], r):
                    now.add(id(e))
                    if id(e) in fx["inside"]:
                        continue
                    if k == "sword":
                        self.hit(e, s["attack"], sid)
                        if fx["pts"]:
                            fx["pts"].pop(0)
                    elif k == "csword":
                        self.hit(e, s["attack"], sid)
                    elif k == "dart":
                        self.hit(e, s["attack"], sid)
                        if not fx["sup"]:
                            e.slow_until = self.time + s["deceleratetime"]
                            e.speed = s["decelerateval"]
                    elif k == "bullet":
                        self.hit(e, s["attack2"], "3b")
                    else:
                        e.kb_until = self.time + s["repel"]
                        e.kbx, e.kby = e.x - self.x, e.y - self.y
                        self.hit(e, s["attack"], sid)
                fx["inside"] = now
                keep.append(fx)
            elif k == "ice":
                if self.time >= fx["end"]:
                    continue
                d = math.hypot(fx["tx"] - fx["x"], fx["ty"] - fx["y"]) or 1e-6
                if "dx" not in fx:
                    fx["dx"], fx["dy"] = (fx["tx"] - fx["x"]) / d, (fx["ty"] - fx["y"]) / d
                fx["x"] += fx["dx"] * 5 * DT
                fx["y"] += fx["dy"] * 5 * DT
                if self.near(fx["x"], fx["y"], 0.3):
                    for e in self.near(fx["x"], fx["y"], 0.75 * s["aoe"]):
                        e.frozen_until = self.time + s["frozen"]
                        self.hit(e, s["attack"], sid)
                    continue
                keep.append(fx)
            elif k == "pool":
                if self.time >= fx["end"]:
                    continue
                for e in self.near(fx["x"], fx["y"], fx["r"]):
                    if id(e) in fx["inside"]:
                        continue
                    fx["inside"].add(id(e))
                    e.poison_dmg = s["attack"]
                    e.poison_left = int(s["poisontime"])
                    e.poison_next = self.time + 1.0
                keep.append(fx)
        self.effects = keep

        # fire balls
        for b in self.fireballs:
            s = b["s"]
            b["a"] += s["rotatespeed"] * FPS * DT
            bx = self.x + ORBIT_R * math.cos(math.radians(b["a"]))
            by = self.y + ORBIT_R * math.sin(math.radians(b["a"]))
            now = set()
            for e in self.near(bx, by, 0.35 * s["aoe"]):
                now.add(id(e))
                if id(e) not in b["inside"]:
                    self.hit(e, s["attack"], 7)
            b["inside"] = now

        # tai chi array
        tj = self.taiji
        if tj:
            s = tj["s"]
            tj["t"] += DT
            fire = tj["fresh"]
            tj["fresh"] = False
            if tj["t"] >= s["hurtinterval"]:
                tj["t"] = 0
                tj["on"] = not tj["on"]
                fire = tj["on"]
            if fire:
                h = 0.5 * s["aoe"]
                cx, cy = self.x, self.y - 1.27
                for e in self.near(cx, cy, h * 1.42):
                    if abs(e.x - cx) <= h + e.r and abs(e.y - cy) <= h + e.r:
                        self.hit(e, s["attack"], 3)
            s3 = s
            for i, tnext in enumerate(self.taiji_bullet_timers):
                if self.time >= tnext:
                    self.taiji_bullet_timers[i] = tnext + 0.5
                    d8 = [(1, 0), (0, 1), (-1, 0), (0, -1), (1, 1), (-1, 1), (-1, -1), (1, -1)]
                    for dx, dy in d8[:s3["count2"]]:
                        L = math.hypot(dx, dy)
                        self.effects.append({"k": "bullet", "x": self.x, "y": self.y, "dx": dx / L,
                                             "dy": dy / L, "s": s3, "inside": set(),
                                             "end": self.time + 10})

    # ---------------------------------------------------------- movement
    def step_hero(self):
        """Keep about two units from the crowd: flee what comes closer,
        walk toward the enemies when none is near, circle otherwise."""
        vx = vy = 0.0
        # a player does not steer all the time: idle part of every 4 seconds
        if (self.time % 4.0) >= 4.0 * self.attention:
            return
        close = self.near(self.x, self.y, 2.2)
        if close:
            for e in close:
                dx, dy = self.x - e.x, self.y - e.y
                d2 = dx * dx + dy * dy + 0.01
                w = (3.0 if e.boss else 1.0) / d2
                vx += dx * w
                vy += dy * w
            self.heading += 0.25 * DT
            vx += 0.3 * math.cos(self.heading)
            vy += 0.3 * math.sin(self.heading)
        else:
            alive = self.alive()
            if alive and not self.near(self.x, self.y, 4.0):
                e = min(alive, key=lambda e: (e.x - self.x) ** 2 + (e.y - self.y) ** 2)
                vx, vy = e.x - self.x, e.y - self.y
        d = math.hypot(vx, vy)
        if d > 1e-6:
            v = self.speed * 2.5 * DT
            self.x += vx / d * v
            self.y += vy / d * v

    def step_enemies(self):
        for e in self.enemies:
            if e.dead:
                continue
            if e.slow_until >= 0 and self.time >= e.slow_until:
                e.slow_until = -1
                e.speed = e.move / 100.0
            if self.time < e.kb_until:
                e.x += e.kbx * DT
                e.y += e.kby * DT
            elif self.time >= e.frozen_until:
                dx, dy = self.x - e.x, self.y - e.y
                d = math.hypot(dx, dy)
                stop = HERO_R + e.r - 0.05
                if d > stop:
                    step = min(e.speed * DT, d - stop)
                    e.x += dx / d * step
                    e.y += dy / d * step
            if e.poison_left > 0 and self.time >= e.poison_next:
                e.poison_left -= 1
                e.poison_next += 1.0
                self.hit(e, e.poison_dmg, 9)
        # push overlapping enemies apart
        for cell, es in self.grid.items():
            for i in range(len(es)):
                a = es[i]
                for j in range(i + 1, len(es)):
                    b = es[j]
                    dx, dy = b.x - a.x, b.y - a.y
                    d = math.hypot(dx, dy)
                    m = a.r + b.r
                    if 1e-6 < d < m:
                        push = (m - d) * 0.5
                        a.x -= dx / d * push
                        a.y -= dy / d * push
                        b.x += dx / d * push
                        b.y += dy / d * push
        # contact hits
        for e in self.enemies:
            if e.dead:
                continue
            touching = math.hypot(e.x - self.x, e.y - self.y) <= HERO_R + e.r
            if touching and self.time >= e.frozen_until:
                e.tt += DT
                if e.tt >= e.aspd:
                    e.tt = 0
                    roll = self.rng.randrange(1, 100)
                    if roll > self.miss:
                        dmg = int(e.attack + (self.defened / -100.0) * e.attack)
                        self.hp -= dmg
                        self.taken += dmg

    # ---------------------------------------------------------- run
    def run(self, limit=3600):
        while self.time < limit:
            self.time += DT
            if self.time >= self.next_spawn:
                self.prune()
                self.spawn()
            if self.prune_due:
                self.prune_due = False
                self.prune()
            self.build_grid()
            for sid, tnext in list(self.timers.items()):
                if self.time >= tnext:
                    s = self.skills[sid]
                    self.timers[sid] = tnext + s["cd"]
                    self.release(sid)
            if self.time >= self.next_blade:
                self.next_blade += 3.0
                for e in self.near(self.x, self.y, BLADE_R):
                    self.hit(e, self.attack, "dao")
            if self.time >= self.next_regen:
                self.next_regen += 1.0
                self.hp = min(self.HP, self.hp + self.hero["Healthy"])
            self.step_effects()
            self.step_hero()
            self.step_enemies()
            self.max_alive = max(self.max_alive, len(self.alive()))
            if self.timeline and self.time >= self.next_line:
                self.next_line += 60
                done = sum(self.damage.values())
                wave = next((i + 1 for i, w in enumerate(self.waves) if w["enemy"] > 0), 0)
                print("  min %2d wave %2d lv %3d alive %3d killed %4d hp %5d dps %7.0f" % (
                    round(self.time / 60), wave, self.lv, len(self.alive()), self.dead_count,
                    self.hp, (done - self.last_done) / 60.0))
                self.last_done = done
            if self.hp <= 0:
                return "loss"
            if self.dead_count >= self.total_kill and self.next_spawn == math.inf:
                return "win"
            if self.dead_count >= self.total_kill and not any(w["enemy"] for w in self.waves):
                return "win"
        return "timeout"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--chapter", type=int, default=1)
    ap.add_argument("--profile", default="new")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--timeline", action="store_true")
    ap.add_argument("--hp", type=float, help="override the chapter's hp multiplier")
    ap.add_argument("--atk", type=float, help="override the chapter's attack multiplier")
    ap.add_argument("--move", type=float, help="override the chapter's move multiplier")
    ap.add_argument("--attention", type=float, default=0.5,
                    help="share of the time the bot steers (it stands still otherwise)")
    ap.add_argument("--tables", default=TABLES)
    a = ap.parse_args()
    t = load(a.tables)
    if a.hp is not None:
        t["ChapterJson"][a.chapter - 1]["hp"] = a.hp
    if a.move is not None:
        t["ChapterJson"][a.chapter - 1]["move"] = a.move
    if a.atk is not None:
        t["ChapterJson"][a.chapter - 1]["attack"] = a.atk
    with open(os.path.join(HERE, "new_account.json"), encoding="utf-8") as fh:
        base = json.load(fh)["role"]
    hero = profile_values(t, a.profile, base)
    wins = 0
    for i in range(a.runs):
        b = Battle(t, a.chapter, hero, a.seed + i, a.verbose, a.attention)
        b.timeline = a.timeline
        res = b.run()
        wins += res == "win"
        dmg = sorted(b.damage.items(), key=lambda kv: -kv[1])
        lv = {s["name"]: s["lv"] for s in b.skills.values() if s["ishave"]}
        print(json.dumps({"chapter": a.chapter, "profile": a.profile, "result": res,
                          "seconds": round(b.time), "killed": b.dead_count,
                          "of": b.total_kill, "level": b.lv, "hp": b.hp, "taken": b.taken,
                          "max_alive": b.max_alive, "supers": b.supers,
                          "skills": lv, "damage": dict((str(k), v) for k, v in dmg[:6])},
                         ensure_ascii=False))
        sys.stdout.flush()
    print("wins %d of %d" % (wins, a.runs))


if __name__ == "__main__":
    main()
