#!/usr/bin/env python3
"""Plays the same battles under several builds and compares them frame by frame.

    scripts/crossbuild.py --sim NAME=PATH ... [--web RESULTS.json] [--cases ...]

Each --sim is a bladewave-sim of one build; each case (chapter, seed,
account) is played once per build with --trace, and every build's end-state
hash and per-frame hashes must equal the first build's. --web adds the
browser build's results as tests/web/crossbuild.js writes them. Prints the
table (chapter, seed, account, one hash per build) and, for a case that
parts, the first frame where it does. Exit 1 when any build parts.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
PROFILES = {"fresh": None, "top": os.path.join(ROOT, "src/sim/profiles/top.json")}


def default_cases():
    return [(c, s, p) for c in (1, 5, 15) for p in ("fresh", "top") for s in (1, 2)]


def parse_case(text):
    chapter, seed, profile = text.split(":")
    if profile not in PROFILES:
        raise argparse.ArgumentTypeError("account must be fresh or top: " + text)
    return int(chapter), int(seed), profile


def read_trace(text):
    """The trace's "frame hash" lines as a list of hashes by frame."""
    hashes = []
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        frame, h = line.split()
        if int(frame) != len(hashes):
            raise ValueError("the trace skips to frame %s after %d" % (frame, len(hashes) - 1))
        hashes.append(h)
    return hashes


def play_native(build, sim, case, workdir):
    chapter, seed, profile = case
    trace = os.path.join(workdir, "%s-%d-%d-%s.trace" % (build, chapter, seed, profile))
    args = [sim, "--chapter", str(chapter), "--seed", str(seed), "--json", "--trace", trace,
            "--assets", os.path.join(ROOT, "assets"), "--server-config", os.path.join(ROOT, "config/server.json")]
    if PROFILES[profile]:
        args += ["--profile", PROFILES[profile]]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    result = json.loads(out.splitlines()[0])
    with open(trace) as f:
        hashes = read_trace(f.read())
    os.unlink(trace)
    return result, hashes


def figures(result):
    return "%s %.2fs %d kills Lv.%d" % (result["result"], result["seconds"], result["kills"], result["level"])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--sim", action="append", default=[], metavar="NAME=PATH", help="a build's bladewave-sim")
    ap.add_argument("--web", metavar="RESULTS.json", help="the browser build's results (tests/web/crossbuild.js)")
    ap.add_argument("--cases", nargs="*", type=parse_case, metavar="CHAPTER:SEED:ACCOUNT")
    ap.add_argument("--print-cases", action="store_true", help="print the cases as JSON and stop")
    ap.add_argument("--jobs", type=int, default=int(os.environ.get("JOBS", "6")))
    a = ap.parse_args()
    cases = a.cases or default_cases()
    if a.print_cases:
        print(json.dumps([{"chapter": c, "seed": s, "profile": p} for c, s, p in cases]))
        return 0
    builds = []
    for named in a.sim:
        name, _, path = named.partition("=")
        if not path or not os.access(path, os.X_OK):
            ap.error("--sim needs NAME=PATH of a built bladewave-sim: " + named)
        builds.append((name, path))
    if not builds:
        ap.error("give at least one --sim")

    # results[build][case] = (result, hashes)
    results = {name: {} for name, _ in builds}
    with tempfile.TemporaryDirectory(prefix="bw-crossbuild-") as work:
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            jobs = {pool.submit(play_native, name, path, case, work): (name, case) for name, path in builds for case in cases}
            for job in concurrent.futures.as_completed(jobs):
                name, case = jobs[job]
                results[name][case] = job.result()
    names = [name for name, _ in builds]
    if a.web:
        with open(a.web) as f:
            web = json.load(f)
        results["web"] = {}
        for row in web:
            case = (row["chapter"], row["seed"], row["profile"])
            results["web"][case] = (row["result"], read_trace(row["trace"])) if row.get("result") else (None, [])
        names.append("web")

    ref = names[0]
    parted = []
    print("%-7s %-4s %-7s %-30s %s" % ("chapter", "seed", "account", "battle (" + ref + ")", "  ".join("%-16s" % n for n in names)))
    for case in cases:
        base_result, base_hashes = results[ref][case]
        row = []
        for n in names:
            r, hashes = results[n].get(case, (None, []))
            if r is None:
                row.append("%-16s" % "(missing)")
                parted.append((case, n, "no result"))
                continue
            mark = "" if r["hash"] == base_result["hash"] and hashes == base_hashes else " *"
            row.append("%-16s" % (r["hash"] + mark))
            if mark:
                first = next((i for i, (x, y) in enumerate(zip(hashes, base_hashes)) if x != y), min(len(hashes), len(base_hashes)))
                parted.append((case, n, "parts from %s at frame %d of %d (%s there, %s in %s)" % (
                    ref, first, len(base_hashes) - 1, figures(r), figures(base_result), ref)))
        print("%-7d %-4d %-7s %-30s %s" % (case[0], case[1], case[2], figures(base_result), "  ".join(row)))
    frames = sum(len(results[ref][c][1]) - 1 for c in cases)
    print("%d battles, %d frames each build; every frame's hash compared" % (len(cases), frames))
    for case, n, why in parted:
        print("crossbuild: chapter %d seed %d %s: %s %s" % (case + (n, why)), file=sys.stderr)
    return 1 if parted else 0


if __name__ == "__main__":
    sys.exit(main())
