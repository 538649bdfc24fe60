#!/usr/bin/env python3
"""Verified wins, measured: how many chapter-1 records one verifier process
replays a second (one process is one core), and the latency of the
record's report with verification on while many players report at once.

  bench/server/verify_bench.py [--build DIR] [--verifier PROGRAM] [--jobs N] [--concurrent N]
                               [--rounds N] [--workers N] [--record FILE --seed S --level C [--start FILE]]

The record: by default the real client (headless, the autoplay bot) plays
chapter 1 against a fresh server with verification on and writes its record
with --record-out; its ticket's seed, chapter and start state are read from
the server's database. Or name a record, its seed and chapter, and its start
state (a new account's when left out), e.g. one the client made offline.

1. Replays per second per core: --jobs copies of the record through one
   `bladewave-verify --serve` process, every answer a win.
2. Report latency: --concurrent accounts, each with a ticket of the
   record's seed, report their win at the same moment, --rounds times;
   p50, p99 and the slowest of all reports (goal: p99 under 500 ms at 50).
Loopback only; the server and the verifiers run from --build (default
build/release, else build/dev).
"""
import argparse
import http.client
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def fail(message):
    sys.exit("verify_bench: " + message)


def programs(build, verifier=None):
    found = {}
    for name, sub in (("client", "src/app/bladewave"), ("server", "src/server/bladewave-server")):
        found[name] = os.path.join(build, sub)
    verifiers = [os.path.join(dp, "bladewave-verify") for dp, _, files in os.walk(os.path.join(build, "src"))
                 if "bladewave-verify" in files]
    found["verifier"] = verifier or (verifiers[0] if verifiers else None)
    for name, path in found.items():
        if not path or not os.access(path, os.X_OK):
            fail("no %s in %s (build it first; bladewave-verify comes with the battle records)" % (name, build))
    return found


class Server:
    def __init__(self, exe, verifier, work, workers):
        config = json.load(open(os.path.join(ROOT, "config", "server.json"), encoding="utf-8"))
        config["limits"].update({"logins_per_second": 0, "new_accounts_per_second": 0, "writes_per_second": 0})
        config["verify"].update({"enabled": True, "program": verifier, "workers": workers})
        self.db = os.path.join(work, "accounts.db")
        path = os.path.join(work, "server.json")
        json.dump(config, open(path, "w", encoding="utf-8"))
        self.log = open(os.path.join(work, "server.log"), "w")
        self.proc = subprocess.Popen([exe, "--listen", "127.0.0.1:0", "--db", "sqlite:" + self.db, "--config", path,
                                      "--tables", os.path.join(ROOT, "assets", "tables")],
                                     stdout=subprocess.PIPE, stderr=self.log, text=True)
        m = re.search(r"listening on 127\.0\.0\.1:(\d+)", self.proc.stdout.readline())
        if not m:
            self.stop()
            fail("the server did not start, see " + self.log.name)
        self.port = int(m.group(1))

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()

    def get(self, target):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        c.request("GET", target)
        r = c.getresponse()
        body = json.loads(r.read())
        c.close()
        return body

    def login(self, account):
        j = self.get("/vekt/login?channel=0&version=1.0&platform=PC&account=%s&device=" % account)
        return "uid=%d&session=%s&time=%d" % (j["uid"], j["session"], j["time"])


def make_record(progs, server, work):
    """The bot's chapter-1 win, recorded by the client; the ticket it played."""
    script = os.path.join(work, "battle.script")
    open(script, "w").write("""wait 5
press Canvas/EnterGameView/StartBtn
wait 0.5
press Canvas/ChapterView/Scroll/Content/Chapter1
wait 0.3
press Canvas/ChapterView/StartBtn
waitfor Canvas/WaveCountText 5
waitfor Canvas/ChapterView 600
quit
""")
    record = os.path.join(work, "chapter1.bwr")
    done = subprocess.run([progs["client"], "--headless", "--autoplay", "--seed", "1", "--script", script,
                           "--server", "http://127.0.0.1:%d/" % server.port, "--record-out", record],
                          capture_output=True, text=True, cwd=work)
    if done.returncode != 0 or not os.path.exists(record):
        fail("the client made no record:\n" + (done.stdout + done.stderr)[-2000:])
    with sqlite3.connect(server.db) as db:
        row = db.execute("SELECT seed, level, start_state FROM battle_tickets WHERE used = 1").fetchone()
    if not row:
        fail("the client's win was not verified and granted (no used ticket); see " + server.log.name)
    return record, row[0], row[1], row[2]


def new_account_start(server, level):
    """The start state of a new account, as the server writes it into a ticket."""
    ticket = server.get("/vekt/battleticket?%s&level=%d" % (server.login("bench-start-%d" % os.getpid()), level))["ticket"]
    with sqlite3.connect(server.db) as db:
        return db.execute("SELECT start_state FROM battle_tickets WHERE ticket = ?", (ticket,)).fetchone()[0]


def job_bytes(n, seed, level, start, record):
    header = json.dumps({"job": n, "seed": str(seed), "level": level, "start": start, "record_bytes": len(record)})
    return header.encode() + b"\n" + record


def replay_rate(verifier, record, seed, level, start, jobs):
    proc = subprocess.Popen([verifier, "--serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    data = b"".join(job_bytes(n, seed, level, start, record) for n in range(1, jobs + 1))
    begin = time.monotonic()
    writer = threading.Thread(target=lambda: (proc.stdin.write(data), proc.stdin.close()))
    writer.start()
    wins = 0
    for _ in range(jobs):
        answer = json.loads(proc.stdout.readline())
        if answer.get("verdict") != "win":
            fail("the verifier did not find the win: %s" % answer)
        wins += 1
    seconds = time.monotonic() - begin
    writer.join()
    proc.wait(10)
    return wins / seconds, answer


def report_latency(server, record, seed, level, start, concurrent, rounds):
    accounts = [server.login("bench-%d-%d" % (os.getpid(), i)) for i in range(concurrent)]
    tickets = []  # per round, per account
    for _ in range(rounds):
        tickets.append([server.get("/vekt/battleticket?%s&level=%d" % (a, level))["ticket"] for a in accounts])
    # Every ticket gets the record's seed and start state, so that one record serves them all.
    with sqlite3.connect(server.db, timeout=30) as db:
        db.execute("UPDATE battle_tickets SET seed = ?, start_state = ? WHERE used = 0", (str(seed), start))
    latencies, failures = [], []
    for r in range(rounds):
        ready = threading.Barrier(concurrent)

        def report(i):
            c = http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
            c.connect()
            target = "/vekt/levelpassedrecord?%s&level=%d&ticket=%s" % (accounts[i], level, tickets[r][i])
            ready.wait()
            t0 = time.monotonic()
            c.request("POST", target, body=record, headers={"Content-Type": "application/octet-stream"})
            reply = c.getresponse()
            body = reply.read()
            latencies.append(time.monotonic() - t0)
            if reply.status != 200 or b'"success":"success"' not in body:
                failures.append((reply.status, body[:200]))
            c.close()

        threads = [threading.Thread(target=report, args=(i,)) for i in range(concurrent)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    latencies.sort()
    pick = lambda q: latencies[min(len(latencies) - 1, int(q * len(latencies)))]
    return pick(0.5), pick(0.99), latencies[-1], failures


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build")
    p.add_argument("--jobs", type=int, default=200)
    p.add_argument("--concurrent", type=int, default=50)
    p.add_argument("--rounds", type=int, default=4)
    p.add_argument("--workers", type=int, default=os.cpu_count())
    p.add_argument("--verifier", help="the verifier program (default: bladewave-verify of the build)")
    p.add_argument("--record")
    p.add_argument("--seed")
    p.add_argument("--level", type=int)
    p.add_argument("--start")
    args = p.parse_args()
    build = args.build or next((os.path.join(ROOT, "build", b) for b in ("release", "dev")
                                if os.path.isdir(os.path.join(ROOT, "build", b))), None)
    if not build:
        fail("no build folder")
    build = os.path.abspath(build)
    progs = programs(build, args.verifier and os.path.abspath(args.verifier))
    work = tempfile.mkdtemp(prefix="bw-verify-bench.")
    server = Server(progs["server"], progs["verifier"], work, args.workers)
    try:
        if args.record:
            if args.seed is None or args.level is None:
                fail("--record needs --seed and --level (and --start, unless it began as a new account)")
            record_path, seed, level = args.record, args.seed, args.level
            start = open(args.start, encoding="utf-8").read() if args.start else new_account_start(server, level)
        else:
            record_path, seed, level, start = make_record(progs, server, work)
        record = open(record_path, "rb").read()
        rate, answer = replay_rate(progs["verifier"], record, seed, level, json.loads(start), args.jobs)
        print("record: %d bytes, level %d (the level its win reports), seed %s; the battle: %.1f s of game time, %s frames, %s kills" %
              (len(record), level, seed, answer.get("seconds", 0), answer.get("frames"), answer.get("kills")))
        print("replays verified per second per core: %.1f (%d jobs through one --serve process; goal >= 10)" %
              (rate, args.jobs))
        p50, p99, worst, failures = report_latency(server, record, seed, level, start, args.concurrent, args.rounds)
        print("level-passed report with its record, %d at once x %d rounds, %d verifier processes: "
              "p50 %.0f ms, p99 %.0f ms, slowest %.0f ms (goal: p99 < 500 ms)" %
              (args.concurrent, args.rounds, args.workers, p50 * 1000, p99 * 1000, worst * 1000))
        c = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
        c.request("GET", "/metrics")
        metrics = dict(re.findall(r"^(bladewave_replay_seconds_(?:sum|count)) (\S+)$", c.getresponse().read().decode(),
                                  re.M))
        replays = float(metrics.get("bladewave_replay_seconds_count", 0))
        if replays:
            print("a replay inside the server took %.0f ms on average (%d replays, as many at once as processes)" %
                  (1000 * float(metrics["bladewave_replay_seconds_sum"]) / replays, replays))
        if failures:
            fail("%d reports were not granted, e.g. %s" % (len(failures), failures[0]))
    finally:
        server.stop()
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
