#!/usr/bin/env python3
"""Plays the whole game end to end: the real game server on a fresh SQLite
database and the real client, headless, driven by a script with the
autoplay bot in its battles.

  game_e2e.py purchases|refusals|battle --client BIN --server BIN --root DIR

purchases: a rich account logs in, sees its currencies, buys a cultivation
  level, casts souls into its weapon, strengthens a skill, opens a chest,
  switches the music off; the server keeps every step, and a fresh login
  shows the same currencies and levels.
refusals: a poor account meets every refusal with its message.
battle: the bot plays chapter 1 to its end; the win reaches the server,
  chapter 2 opens, and a fresh login still has the progress.
two-chapters: a strong account wins chapters 1 and 2 in one session; after
  each win, and after a restart, the currencies, souls, fragments,
  achievements and chapter the screens show are what the server holds.
window_levelup: the first level-up of chapter 1, once in a real SDL window
  on a virtual display (Xvfb) with the real renderer and once headless; the
  window takes the choice with a real mouse click on a card after 1.5 s.
  Both show the same at the same moments (0, 0.5 and 1.5 s into the choice):
  no card yet, then the three cards at their laid-out places.
"""
import argparse
import json
import os
import re
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SEED = "1"


class Game:
    def __init__(self, args, work, role, fragments):
        self.args = args
        self.work = work
        self.db = os.path.join(work, "accounts.db")
        with open(os.path.join(args.root, "config", "server.json"), encoding="utf-8") as f:
            config = json.load(f)
        config["new_account"]["role"].update(role)
        config["new_account"]["fragments"] = fragments
        # Headless, a battle takes seconds of real time: these cases turn
        # verification off and with it the plain report's wait for the
        # shortest battle (the verified case turns verification on).
        config.setdefault("verify", {}).update({"enabled": False, "pass_min_time_share": 0})
        self.config = os.path.join(work, "server.json")
        with open(self.config, "w", encoding="utf-8") as f:
            json.dump(config, f)
        self.server = None
        self.port = None
        self.runs = 0

    def start_server(self):
        log = open(os.path.join(self.work, "server.log"), "w")
        self.server = subprocess.Popen(
            [self.args.server, "--listen", "127.0.0.1:0", "--db", "sqlite:" + self.db,
             "--tables", os.path.join(self.args.root, "assets", "tables"), "--config", self.config,
             "--threads", "2"],
            stdout=subprocess.PIPE, stderr=log, text=True)
        line = self.server.stdout.readline()
        m = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        if not m:
            self.stop_server()
            sys.exit("the server did not start: " + line + open(os.path.join(self.work, "server.log")).read())
        self.port = m.group(1)

    def stop_server(self):
        if self.server:
            self.server.terminate()
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()
            self.server = None

    def play(self, name, script, extra=()):
        """Runs the client on `script`; the run must end with exit code 0."""
        self.runs += 1
        path = os.path.join(self.work, "%d-%s.script" % (self.runs, name))
        with open(path, "w", encoding="utf-8") as f:
            f.write(script)
        cmd = [self.args.client, "--headless", "--autoplay", "--seed", SEED, "--script", path,
               "--server", "http://127.0.0.1:%s/" % self.port] + list(extra)
        done = subprocess.run(cmd, capture_output=True, text=True, cwd=self.work)
        if done.returncode != 0:
            sys.stderr.write(done.stdout + done.stderr)
            fail("%s: the client ended with %d" % (name, done.returncode))
        return done.stdout + done.stderr

    def account(self):
        with sqlite3.connect(self.db) as c:
            c.row_factory = sqlite3.Row
            rows = c.execute("SELECT * FROM accounts").fetchall()
            if len(rows) != 1:
                fail("expected one account, found %d" % len(rows))
            uid = rows[0]["uid"]
            return {
                "role": dict(rows[0]),
                "attributes": dict(c.execute("SELECT attr_id, level FROM attributes WHERE uid=?", (uid,)).fetchall()),
                "weapons": {r[0]: (r[1], r[2]) for r in c.execute(
                    "SELECT weapon_id, lvl, exp FROM weapons WHERE uid=?", (uid,))},
                "skills": {(r[0], r[1]): r[2] for r in c.execute(
                    "SELECT skill_id, slot, level FROM skill_ranks WHERE uid=?", (uid,))},
                "fragments": dict(c.execute("SELECT item_id, num FROM fragments WHERE uid=?", (uid,)).fetchall()),
            }


def fail(message):
    sys.exit("FAIL: " + message)


def check(cond, message):
    if not cond:
        fail(message)


MAIN = "Canvas/EnterGameView"
GOLD = MAIN + "/TopBar/Gold/GoldVal"
LINGSHI = MAIN + "/TopBar/LingShi/LingShiVal"
TIPS = "Canvas/Tips"

# The steps of a purchase, up to the server's answer.
BUY_CULTIVATION = """# cultivation: the first line one level up
press Canvas/EnterGameView/Nav/BtnRenWuPeiYang
wait 0.5
press Canvas/RenWuPeiYang/Box/Attributes/Atribute1
wait 0.3
press Canvas/RenWuPeiYang/Box/BtnShengJi
wait 1
"""
CAST_SOULS = """# weapon: souls cast into the first blade
press Canvas/EnterGameView/Nav/BtnWeaponView
wait 0.5
press Canvas/WeaponView/Box/Btnlvup
wait 1
"""
STRENGTHEN_SKILL = """# skill: the first skill's first attribute
press Canvas/EnterGameView/Nav/BtnSkillView
wait 0.5
press Canvas/SkillView/Box/Skills/Skill1
wait 0.3
press Canvas/SkillView/Box/Attr/Frags/Frag1
wait 0.3
press Canvas/SkillView/Box/Attr/BtnQiangHua
wait 1
"""

# One tap on the chest shows the next fragment it holds.
OPEN_CHEST = """press Canvas/ShopView/ChouKaAnimView/xiangzi2
wait 0.7
"""


def login(gold, lingshi):
    return "wait 5\nexpect %s %d\nexpect %s %d\n" % (GOLD, gold, LINGSHI, lingshi)


def purchases(args, work):
    rich = {"Gold": 100000, "LingHun": 100000, "LingShi": 100000}
    g = Game(args, work, rich, 1000)
    g.start_server()
    try:
        g.play("purchases", login(100000, 100000) + """
""" + BUY_CULTIVATION + """expect Canvas/RenWuPeiYang/Box/Card/ZiLiVal LV2
press Canvas/RenWuPeiYang/Box/Close
wait 0.5
""" + CAST_SOULS + """press Canvas/WeaponView/Box/Close
wait 0.5
""" + STRENGTHEN_SKILL + """press Canvas/SkillView/Box/Close
wait 0.5
# shop: a chest bought with spirit stones; its five fragments are shown
# one by one, then the list of them is collected
press Canvas/EnterGameView/Nav/BtnShopView
wait 0.5
press Canvas/ShopView/Box/WuPin3/BtnWuPin3
wait 0.5
expect Canvas/ShopView/Box/Have/Lingshitext 99850
""" + OPEN_CHEST * 6 + """press Canvas/ShopView/QiuYuanView/Box/BtnLingQu
wait 0.5
press Canvas/ShopView/Box/Close
wait 0.5
expect Canvas/EnterGameView/TopBar/LingShi/LingShiVal 99850
# settings: music off
press Canvas/EnterGameView/TopBar/BtnSetting
wait 0.5
press Canvas/Setting/Box/Row1/YinYueKai
wait 0.3
expect Canvas/Setting/Box/Row1/YinYueGuan/Text 关
press Canvas/Setting/Box/Back
wait 0.5
quit
""")
        a = g.account()
        role = a["role"]
        check(role["Gold"] < 100000, "the cultivation level cost no gold: %d" % role["Gold"])
        check(a["attributes"].get(1) == 2, "cultivation line 1 is at %s, not 2" % a["attributes"].get(1))
        check(role["LingHun"] < 100000, "the weapon took no souls")
        check(a["weapons"][1] != (1, 0), "weapon 1 did not grow: %s" % (a["weapons"][1],))
        check(a["skills"].get((1, 0)) == 2, "skill 1 attribute 1 is at %s, not 2" % a["skills"].get((1, 0)))
        # The chest's five fragments are the server's now, in the same stock.
        check(sum(a["fragments"].values()) < 40 * 1000 + 5, "the skill took no fragments")
        check(role["LingShi"] == 99850, "the server holds %d spirit stones, not the 99850 shown" % role["LingShi"])

        # A fresh login shows what the server kept.
        g.play("fresh-login", login(role["Gold"], role["LingShi"]) + """
press Canvas/EnterGameView/Nav/BtnRenWuPeiYang
wait 0.5
press Canvas/RenWuPeiYang/Box/Attributes/Atribute1
wait 0.3
expect Canvas/RenWuPeiYang/Box/Card/ZiLiVal LV2
quit
""")
        check(g.account() == a, "a login without purchases changed the account")
    finally:
        g.stop_server()


def refusals(args, work):
    poor = {"Gold": 0, "LingHun": 0, "LingShi": 0}
    g = Game(args, work, poor, 0)
    g.start_server()
    try:
        g.play("refusals", (login(0, 0) + """
# a locked chapter
press Canvas/EnterGameView/StartBtn
wait 0.5
press Canvas/ChapterView/Scroll/Content/Chapter2
wait 0.3
press Canvas/ChapterView/StartBtn
wait 0.3
expect %(tips)s 请通过前面的关卡
press Canvas/ChapterView/ReturnBtn
wait 2
# too little gold
""" + BUY_CULTIVATION + """expect %(tips)s 锐金不足，无法升级
press Canvas/RenWuPeiYang/Box/Close
wait 2
# too few souls
""" + CAST_SOULS + """expect %(tips)s 灵魂不足，无法铸魂
press Canvas/WeaponView/Box/Close
wait 2
# too few fragments
""" + STRENGTHEN_SKILL + """expect %(tips)s 碎片不足，无法强化
press Canvas/SkillView/Box/Close
wait 2
# too few spirit stones
press Canvas/EnterGameView/Nav/BtnShopView
wait 0.5
press Canvas/ShopView/Box/WuPin3/BtnWuPin3
wait 1
expect %(tips)s 灵石不足，开启需要150灵石
quit
""") % {"tips": TIPS})
        a = g.account()
        role = a["role"]
        check((role["Gold"], role["LingHun"], role["LingShi"], role["CurChapterLv"]) == (0, 0, 0, 1),
              "a refused step changed the account: %s" % role)
        check(a["attributes"].get(1, 1) == 1 and a["skills"].get((1, 0), 1) == 1,
              "a refused step raised a level")
    finally:
        g.stop_server()


def battle(args, work):
    rich = {"Gold": 100000, "LingHun": 100000, "LingShi": 100000}
    g = Game(args, work, rich, 1000)
    # The first win of chapter 1 pays the highest-chapter reward.
    with open(g.config, encoding="utf-8") as f:
        reward = json.load(f)["rewards"]["highest_chapter"]
    won = {k: rich[k] + reward[k] + reward[k + "_per_chapter"] for k in rich}
    # The bot collects with "双倍领取", whose advert pays what it promises.
    won["LingShi"] += double_reward(g)
    g.start_server()
    try:
        out = g.play("battle", login(100000, 100000) + """
press Canvas/EnterGameView/StartBtn
wait 0.5
press Canvas/ChapterView/Scroll/Content/Chapter1
wait 0.3
press Canvas/ChapterView/StartBtn
waitfor Canvas/WaveCountText 5
# the bot plays chapter 1 to its end and collects: back on the chapter list
waitfor Canvas/ChapterView 600
wait 0.5
press Canvas/ChapterView/Scroll/Content/Chapter2
wait 0.3
press Canvas/ChapterView/ReturnBtn
wait 0.5
# the win's reply and the double's advert: the spirit stones the server holds
expect %(lingshi)s %(LingShi)d
# the kills of this run complete the first achievement: claimed on the spot
press Canvas/EnterGameView/Nav/BtnChengJiuView
wait 0.5
press Canvas/ChengJiuView/Box/Scroll/Content/Item/NotGet/Get
wait 0.3
press Canvas/ChengJiuView/Box/Close
wait 0.5
expect %(lingshi)s %(claimed)d
quit
""" % dict(won, lingshi=LINGSHI, claimed=won["LingShi"] + 20))
        check("结束" in out, "the battle did not end with every enemy down:\n" + out[-2000:])
        a = g.account()
        role = a["role"]
        check(role["CurChapterLv"] == 2, "the server has chapter %d open, not 2" % role["CurChapterLv"])
        # The achievement's 20 stones are the server's too.
        held = dict(won, LingShi=won["LingShi"] + 20)
        check({k: role[k] for k in won} == held, "the server holds %s after the win, not %s" %
              ({k: role[k] for k in won}, held))

        # After a restart the progress is there: the currencies, and chapter 2 starts.
        g.play("after-restart", login(role["Gold"], role["LingShi"]) + """
press Canvas/EnterGameView/StartBtn
wait 0.5
press Canvas/ChapterView/Scroll/Content/Chapter2
wait 0.3
press Canvas/ChapterView/StartBtn
wait 2
# the battle scene is open: chapter 2 was let through
expect Canvas/WaveCountText 第1波
quit
""")
    finally:
        g.stop_server()


RECORD_LINE = re.compile(r"battle record: seed (\d+), level (\d+), frames (\d+), kills (\d+), hash ([0-9a-f]{16})")


def verify(args, work, record, seed, level, config, start=None):
    """bladewave-verify's one line on a record file."""
    done = subprocess.run([args.verify, "--record", record, "--seed", seed, "--level", str(level),
                           "--server-config", config] + (["--start", start] if start else []),
                          capture_output=True, text=True, cwd=work, timeout=300)
    lines = done.stdout.strip().splitlines()
    check(lines, "bladewave-verify said nothing (exit %d): %s" % (done.returncode, done.stderr[-2000:]))
    return json.loads(lines[-1])


def recorded(args, work):
    """The bot's chapter-1 battle in the game, recorded as it is played, and
    played again by bladewave-verify from the record alone: the same win,
    frames, kills and end state."""
    check(args.verify, "--verify BIN is needed")
    # An account that has bought cultivation, cast souls and strengthened a
    # skill before it fights: the start state the game writes beside the
    # record must give the verifier the very same hero.
    g = Game(args, work, {"Gold": 100000, "LingHun": 100000, "LingShi": 100000}, 1000)
    g.start_server()
    try:
        out = g.play("recorded", login_any() + BUY_CULTIVATION + """press Canvas/RenWuPeiYang/Box/Close
wait 0.5
""" + CAST_SOULS + """press Canvas/WeaponView/Box/Close
wait 0.5
""" + STRENGTHEN_SKILL + """press Canvas/SkillView/Box/Close
wait 0.5
press Canvas/EnterGameView/StartBtn
wait 0.5
press Canvas/ChapterView/Scroll/Content/Chapter1
wait 0.3
press Canvas/ChapterView/StartBtn
waitfor Canvas/WaveCountText 5
waitfor Canvas/ChapterView 600
wait 0.5
quit
""", ["--record-out", "battle.bwr"])
    finally:
        g.stop_server()
    m = RECORD_LINE.search(out)
    check(m, "the game did not say how its battle ended:\n" + out[-2000:])
    seed, level, frames, kills, digest = m.groups()
    record = os.path.join(work, "battle.bwr")
    check(os.path.exists(record), "no record was written")
    start = record + ".start.json"
    check(os.path.exists(start), "no start state was written beside the record")
    v = verify(args, work, record, seed, int(level), g.config, start)
    live = {"verdict": "win", "frames": int(frames), "kills": int(kills), "hash": digest}
    check({k: v.get(k) for k in live} == live, "the replay ended %s, the game %s" % (v, live))
    # From a new account instead of the one that bought: another hero, not this battle.
    v = verify(args, work, record, seed, int(level), g.config)
    check(v.get("verdict") != "win" or v.get("hash") != digest, "the start state made no difference: %s" % v)
    # Another seed is another battle: refused before it plays.
    v = verify(args, work, record, str(int(seed) + 1), int(level), g.config)
    check(v.get("code") == "record_mismatch", "a record replayed with another seed gave %s" % v)


def verified(args, work):
    """Verification on, as the server ships: the bot's chapter-1 win asks for a
    ticket, is reported with its record, replayed by the server's pool of
    bladewave-verify and granted; a plain report typed by hand is refused."""
    check(args.verify, "--verify BIN is needed")
    g = Game(args, work, {}, 0)
    with open(g.config, encoding="utf-8") as f:
        config = json.load(f)
    config["verify"].update({"enabled": True, "program": args.verify, "workers": 2})
    with open(g.config, "w", encoding="utf-8") as f:
        json.dump(config, f)
    reward = config["rewards"]["highest_chapter"]
    g.start_server()
    try:
        out = g.play("verified", login_any() + """
press Canvas/EnterGameView/StartBtn
wait 0.5
press Canvas/ChapterView/Scroll/Content/Chapter1
wait 0.3
press Canvas/ChapterView/StartBtn
waitfor Canvas/WaveCountText 5
waitfor Canvas/ChapterView 600
wait 0.5
quit
""", ["--record-out", "battle.bwr"])
        check("vekt/battleticket" not in out or "404" not in out, "the server knew no tickets:\n" + out[-2000:])
        m = RECORD_LINE.search(out)
        check(m, "the game did not say how its battle ended:\n" + out[-2000:])
        a = g.account()
        check(a["role"]["CurChapterLv"] == 2, "the verified win did not open chapter 2: %s\n%s" % (a["role"]["CurChapterLv"], "\n".join(l for l in out.splitlines() if "vekt" in l or "record" in l or "success" in l)[-3000:]))
        check(a["role"]["LingShi"] >= 200 + reward["LingShi"],
              "the verified win was not paid: %d spirit stones" % a["role"]["LingShi"])
        with sqlite3.connect(g.db) as c:
            kills = dict(c.execute("SELECT name, value FROM counters").fetchall())
        check(any(v == int(m.group(4)) for k, v in kills.items() if "ill" in k),
              "the server's kill count %s is not the battle's %s" % (kills, m.group(4)))
        # A win typed by hand: the plain report is refused while verification is on.
        import urllib.request, urllib.error
        url = "http://127.0.0.1:%s/vekt/levelpassed?uid=1&session=x&time=1&level=2" % g.port
        try:
            urllib.request.urlopen(url, timeout=10)
            fail("a plain report was taken")
        except urllib.error.HTTPError as e:
            body = e.read().decode("utf-8", "replace")
            check(e.code in (401, 403), "a forged plain report answered %d %s" % (e.code, body))
    finally:
        g.stop_server()


def two_chapters(args, work):
    # Strong enough that the bot wins both chapters whatever the tables say.
    strong = {"Gold": 1000, "LingHun": 0, "LingShi": 200, "BaseAttack": 100000, "BaseHp": 10000000}
    g = Game(args, work, strong, 0)
    with open(g.config, encoding="utf-8") as f:
        config = json.load(f)
    reward = config["rewards"]["highest_chapter"]

    def pay(total, chapter):
        return {k: total[k] + reward[k] + reward[k + "_per_chapter"] * chapter for k in ("Gold", "LingHun", "LingShi")}

    double = double_reward(g)  # the bot collects each win with "双倍领取"
    after1 = pay(strong, 1)
    after1["LingShi"] += double
    after2 = pay(after1, 2)
    after2["LingShi"] += double
    frags = reward["fragments"]
    claim = config.get("achievements", {}).get("reward_LingShi", 20)

    def shown(souls, fragments):
        # the weapon screen's souls and the first skill's fragments, as the server holds them
        return """press Canvas/EnterGameView/Nav/BtnWeaponView
wait 0.5
expect Canvas/WeaponView/Box/YongYou/YongYouLinghunVal %(LingHun)d
press Canvas/WeaponView/Box/Close
wait 0.5
press Canvas/EnterGameView/Nav/BtnSkillView
wait 0.5
press Canvas/SkillView/Box/Skills/Skill1
wait 0.3
press Canvas/SkillView/Box/Attr/Frags/Frag1
wait 0.3
expect Canvas/SkillView/Box/Attr/Sliderbg/ValueText %(frags)d/5
press Canvas/SkillView/Box/Close
wait 0.5
""" % dict(LingHun=souls, frags=fragments)

    def win(chapter, expected):
        return """press Canvas/EnterGameView/StartBtn
wait 0.5
press Canvas/ChapterView/Scroll/Content/Chapter%(ch)d
wait 0.3
press Canvas/ChapterView/StartBtn
waitfor Canvas/WaveCountText 5
waitfor Canvas/ChapterView 600
wait 1
press Canvas/ChapterView/ReturnBtn
wait 0.5
# the win shows at once what the server holds
expect %(gold)s %(Gold)d
expect %(lingshi)s %(LingShi)d
""" % dict(expected, ch=chapter, gold=GOLD, lingshi=LINGSHI) + shown(expected["LingHun"], frags * chapter)

    g.start_server()
    try:
        out = g.play("two-chapters", login(strong["Gold"], strong["LingShi"]) + win(1, after1) + win(2, after2) + """
# the achievements: the kills of both battles complete the first step, and its claim is the server's
press Canvas/EnterGameView/Nav/BtnChengJiuView
wait 1
press Canvas/ChengJiuView/Box/Scroll/Content/Item/NotGet/Get
wait 1
press Canvas/ChengJiuView/Box/Close
wait 0.5
expect %(lingshi)s %(claimed)d
quit
""" % dict(lingshi=LINGSHI, claimed=after2["LingShi"] + claim))
        check(out.count("结束") >= 2, "the two battles did not both end with every enemy down:\n" + out[-2000:])
        a = g.account()
        role = a["role"]
        held = {k: role[k] for k in ("Gold", "LingHun", "LingShi")}
        check(held == dict(after2, LingShi=after2["LingShi"] + claim), "the server holds %s, not what was shown" % held)
        check(role["CurChapterLv"] == 3, "the server has chapter %d open, not 3" % role["CurChapterLv"])
        check(set(a["fragments"].values()) == {2 * frags}, "the fragments are %s" % a["fragments"])
        with sqlite3.connect(g.db) as c:
            steps = dict(c.execute("SELECT type, step FROM achievement_steps").fetchall())
            counters = dict(c.execute("SELECT name, value FROM counters").fetchall())
        check(steps.get(1) == 2, "the kills achievement is at step %s on the server" % steps.get(1))
        check(counters.get("KillEnemyCount", 0) >= 100, "the server counted too few kills: %s" % counters)

        # The game started again: the same on every screen, and chapter 3 starts.
        g.play("after-restart", login(role["Gold"], role["LingShi"]) + shown(role["LingHun"], 2 * frags) + """
press Canvas/EnterGameView/Nav/BtnChengJiuView
wait 1
# the first kills step is claimed: the list shows the next one
expect Canvas/ChengJiuView/Box/Scroll/Content/Item/NotGet/descript %(title)s
press Canvas/ChengJiuView/Box/Close
wait 0.5
press Canvas/EnterGameView/StartBtn
wait 0.5
press Canvas/ChapterView/Scroll/Content/Chapter3
wait 0.3
press Canvas/ChapterView/StartBtn
wait 2
expect Canvas/WaveCountText 第1波
quit
""" % dict(title=step_title(args, 1, 2)))
        check(g.account() == a, "a login without purchases changed the account")
    finally:
        g.stop_server()


def double_reward(g):
    """The spirit stones the double-reward button's advert pays."""
    with open(g.config, encoding="utf-8") as f:
        placement = json.load(f).get("adverts", {}).get("placements", {}).get("bw_rv_add_ling_shi", {})
    return placement.get("amount", 0) if placement.get("currency") == "LingShi" else 0


def step_title(args, kind, rank):
    with open(os.path.join(args.root, "assets", "tables", "ChengJiuJson.json"), encoding="utf-8") as f:
        for r in json.load(f)["data"]:
            if r["leixing"] == kind and r["rank"] == rank:
                return r["title"]
    fail("no achievement of type %d, rank %d" % (kind, rank))


# --- the level-up choice in a real window ---

SELECT = "Canvas/FightView/SelectView"
# Where the panel lays the three cards out (canvas pixels, origin top-left):
# 640 x 200, centred, their centres at these rows.
CARD_ROWS = (504, 728, 952)
MOMENTS = ("0", "0.5", "1.5")


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG as (width, height, rows of bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 4
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            check(depth == 8 and colour in (2, 6), "%s: not an 8-bit RGB(A) PNG" % path)
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def cards_shown(path):
    """Which of the three card places show a card: light parchment where the
    dimmed battle would be dark (along each card's right part)."""
    width, height, channels, rows = read_png(path)
    check((width, height) == (720, 1280), "%s is %dx%d, not the 720x1280 canvas" % (path, width, height))
    shown = []
    for row in CARD_ROWS:
        light = 0
        for x in range(615, 670, 10):  # right of the texts, inside the frame
            for y in (row - 20, row, row + 20, row + 40):
                px = rows[y][x * channels:x * channels + 3]
                light += sum(px) > 3 * 170
        shown.append(light >= 20)  # most of the 24 samples
    return shown


def level_up_script(take):
    return login_any() + """
press Canvas/EnterGameView/StartBtn
wait 0.5
press Canvas/ChapterView/Scroll/Content/Chapter1
wait 0.3
press Canvas/ChapterView/StartBtn
waitfor %(select)s 180
screenshot levelup-0.png
wait 0.5
screenshot levelup-0.5.png
wait 1
screenshot levelup-1.5.png
%(take)s
waitgone %(select)s 30
wait 0.5
screenshot after.png
quit
""" % {"select": SELECT, "take": take}


def login_any():
    return "wait 5\n"


def free_display():
    n = 90
    while os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n):
        n += 1
    return ":%d" % n


def window_levelup(args, work):
    for tool, package in (("Xvfb", "xvfb"), ("xdotool", "xdotool")):
        check(shutil.which(tool), "%s is missing: scripts/setup installs %s" % (tool, package))
    g = Game(args, work, {}, 0)
    g.start_server()
    display, xvfb, game = free_display(), None, None
    try:
        # Headless: the card is tapped by the script at the same moment.
        headless = os.path.join(work, "headless")
        os.makedirs(headless)
        with open(os.path.join(headless, "run.script"), "w", encoding="utf-8") as f:
            f.write(level_up_script("tap 360 %d" % (1280 - CARD_ROWS[1])))
        done = subprocess.run([args.client, "--headless", "--seed", SEED, "--script", "run.script",
                               "--server", "http://127.0.0.1:%s/" % g.port],
                              capture_output=True, text=True, cwd=headless, timeout=300)
        if done.returncode != 0:
            fail("headless: the client ended with %d\n%s" % (done.returncode, done.stdout + done.stderr))

        # The window: Xvfb, the real renderer, and a real mouse click by xdotool.
        windowed = os.path.join(work, "window")
        os.makedirs(windowed)
        with open(os.path.join(windowed, "run.script"), "w", encoding="utf-8") as f:
            f.write(level_up_script("# the mouse takes the choice"))
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1080x1920x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        for _ in range(100):
            if subprocess.run(["xdotool", "getmouselocation"], env=env, capture_output=True).returncode == 0:
                break
            time.sleep(0.1)
        log = open(os.path.join(windowed, "game.log"), "w")
        game = subprocess.Popen([args.client, "--seed", SEED, "--script", "run.script",
                                 "--server", "http://127.0.0.1:%s/" % g.port],
                                cwd=windowed, env=env, stdout=log, stderr=subprocess.STDOUT)
        last = os.path.join(windowed, "levelup-1.5.png")
        deadline = time.time() + 240
        while not os.path.exists(last) and game.poll() is None and time.time() < deadline:
            time.sleep(0.05)
        check(os.path.exists(last), "the window never showed the level-up choice:\n" +
              open(os.path.join(windowed, "game.log")).read()[-3000:])
        time.sleep(0.2)  # the file is whole
        wid = subprocess.run(["xdotool", "search", "--name", "^Bladewave"], env=env, capture_output=True,
                             text=True).stdout.split()
        check(wid, "no game window on the display")
        geometry = dict(line.split("=") for line in subprocess.run(
            ["xdotool", "getwindowgeometry", "--shell", wid[0]], env=env, capture_output=True,
            text=True).stdout.split())
        w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        scale = min(w / 720, h / 1280)
        x = int((w - 720 * scale) / 2 + 360 * scale)
        y = int((h - 1280 * scale) / 2 + CARD_ROWS[1] * scale)
        subprocess.run(["xdotool", "mousemove", "--window", wid[0], str(x), str(y), "click", "1"], env=env, check=True)
        try:
            code = game.wait(60)
        except subprocess.TimeoutExpired:
            fail("the window did not take the click on the card")
        game = None
        if code != 0:
            fail("window: the client ended with %d\n%s" % (code, open(os.path.join(windowed, "game.log")).read()[-3000:]))

        for moment in MOMENTS:
            shot = "levelup-%s.png" % moment
            seen = {where: cards_shown(os.path.join(folder, shot))
                    for where, folder in (("window", windowed), ("headless", headless))}
            want = [moment != "0"] * 3
            for where, cards in seen.items():
                check(cards == want, "%s at %s s shows the cards %s, not %s" % (where, moment, cards, want))
        for where, folder in (("window", windowed), ("headless", headless)):
            check(cards_shown(os.path.join(folder, "after.png")) == [False] * 3,
                  "%s: the cards are still shown after the pick" % where)
    finally:
        if game:
            game.kill()
        if xvfb:
            xvfb.terminate()
            xvfb.wait(10)
        g.stop_server()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("case", choices=["purchases", "refusals", "battle", "two-chapters", "window_levelup", "recorded", "verified"])
    p.add_argument("--client", required=True)
    p.add_argument("--server", required=True)
    p.add_argument("--root", required=True)
    p.add_argument("--verify", help="bladewave-verify, for the recorded case")
    p.add_argument("--keep", help="keep the run's files in this folder")
    args = p.parse_args()
    args.client, args.server, args.root = (os.path.abspath(x) for x in (args.client, args.server, args.root))
    if args.verify:
        args.verify = os.path.abspath(args.verify)
    case = {"purchases": purchases, "refusals": refusals, "battle": battle, "two-chapters": two_chapters,
            "window_levelup": window_levelup, "recorded": recorded, "verified": verified}[args.case]
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        case(args, args.keep)
    else:
        with tempfile.TemporaryDirectory(prefix="bw-e2e-") as work:
            case(args, work)
    print("ok:", args.case)


if __name__ == "__main__":
    main()
