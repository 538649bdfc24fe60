#!/usr/bin/env python3
"""Compares builds of one benchmark program on one core, taking turns.

A shared machine swings by 10 to 20 % from one second to the next, more than
most changes we measure. Run one after the other (A B A B), each build sees
another machine; here every build runs at once on the same core, and all but
one are stopped at any moment: they take turns every --slice seconds, so each
sees the same machine within a fraction of a second. The figure is the
process's CPU time per iteration (the stopped time is not counted), the
median over all repetitions of all rounds, and the median of each round's
ratio to the first build.

  bench/interleave.py --core 10 --rounds 4 --reps 3 OLD/bench/sim NEW/bench/sim
  bench/interleave.py --exe bw_bench_engine --filter 'Triggers/ours|BM_' OLD/bench/engine NEW/bench/engine

Each argument is a benchmark program or the folder that holds --exe.
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--core', default='10', help='the one core all builds share')
    p.add_argument('--rounds', type=int, default=4)
    p.add_argument('--reps', type=int, default=3, help='repetitions per build and round')
    p.add_argument('--slice', type=float, default=0.1, help='seconds each build runs in its turn')
    p.add_argument('--filter', default='BattleFrame/10000$')
    p.add_argument('--exe', default='bw_bench_sim')
    p.add_argument('builds', nargs='+')
    a = p.parse_args()
    programs = [b if os.path.isfile(b) else os.path.join(b, a.exe) for b in a.builds]
    times = [{} for _ in programs]  # per build: benchmark name -> CPU times
    ratios = {}  # (name, build) -> each round's median over the first build's
    out_dir = tempfile.mkdtemp(prefix='interleave-')
    for r in range(a.rounds):
        runs = []
        for i, prog in enumerate(programs):
            out = os.path.join(out_dir, '%d.json' % i)
            cmd = ['taskset', '-c', a.core, prog, '--benchmark_filter=' + a.filter,
                   '--benchmark_repetitions=%d' % a.reps, '--benchmark_out=' + out, '--benchmark_out_format=json']
            proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            proc.send_signal(signal.SIGSTOP)
            runs.append((proc, out))
        turn = r  # a different build starts each round
        while True:
            live = [proc for proc, _ in runs if proc.poll() is None]
            if not live:
                break
            proc = live[turn % len(live)]
            proc.send_signal(signal.SIGCONT)
            time.sleep(a.slice)
            if proc.poll() is None:
                proc.send_signal(signal.SIGSTOP)
            turn += 1
        this = []
        for i, (proc, out) in enumerate(runs):
            if proc.returncode != 0:
                sys.exit('%s failed (%d)' % (programs[i], proc.returncode))
            got = {}
            with open(out) as f:
                for bm in json.load(f)['benchmarks']:
                    if bm.get('run_type') == 'iteration':
                        got.setdefault(bm['run_name'], []).append(bm['cpu_time'])
            for name, v in got.items():
                times[i].setdefault(name, []).extend(v)
            this.append(got)
        for name, first in this[0].items():
            for i in range(1, len(programs)):
                if name in this[i]:
                    ratios.setdefault((name, i), []).append(statistics.median(this[i][name]) / statistics.median(first))
        print('round %d of %d done' % (r + 1, a.rounds), file=sys.stderr, flush=True)
    for name in times[0]:
        first = statistics.median(times[0][name])
        for i, build in enumerate(a.builds):
            v = times[i].get(name)
            if not v:
                continue
            line = '%-26s %-40s median %10.4f  n=%-3d' % (name, build[-40:], statistics.median(v), len(v))
            if i > 0:
                rr = ratios.get((name, i), [])
                line += ' %+6.1f%%' % ((statistics.median(v) / first - 1) * 100)
                if rr:
                    line += '  rounds: median %+.1f%% [%s]' % ((statistics.median(rr) - 1) * 100,
                                                              ' '.join('%+.1f' % ((x - 1) * 100) for x in rr))
            print(line)


if __name__ == '__main__':
    main()
