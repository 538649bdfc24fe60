#!/bin/sh
# The balance measurements: 20 seeds of each case, one battle a process,
# in parallel; prints one line per case.
#   bench/sim/balance.sh [SIM] [SEEDS]     (ASSETS=DIR plays other tables, CASES="top-15" fewer cases)
#   case         target
#   new, ch. 1   wins at least 70 % in 3 to 8 minutes
#   new, ch. 15  loses at least 90 %
#   top, ch. 15  wins at least half
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
sim=${1:-$root/build/sim/src/sim/bladewave-sim}
seeds=${2:-20}
jobs=${JOBS:-12}
cases=${CASES:-"new-1 new-15 top-15"}
assets=${ASSETS:+--assets $ASSETS}
out=$(mktemp -d)
top="$root/src/sim/profiles/top.json"
for s in $(seq 1 "$seeds"); do
  for c in $cases; do echo "${c%-*} ${c#*-} $s"; done
done | xargs -P "$jobs" -n 3 sh -c '
  if [ "$1" = top ]; then p="--profile '"$top"'"; else p=""; fi
  "'"$sim"'" '"$assets"' --chapter "$2" --seed "$3" $p --json | head -1 > "'"$out"'/$1-$2-$3.json"' sh
for c in $cases; do
  set -- ${c%-*} ${c#*-}
  cat "$out"/$1-$2-*.json | python3 -c '
import json, sys
rows = [json.loads(l) for l in sys.stdin if l.strip()]
wins = [r for r in rows if r["result"] == "win"]
mins = [r["seconds"] / 60 for r in wins]
inside = [m for m in mins if 3 <= m <= 8]
lost = sorted(round(r["seconds"] / 60, 1) for r in rows if r["result"] != "win")
print("%-3s chapter %-2s wins %2d/%d  win minutes %s  in 3-8 min %d  level %.1f  kills %.0f  losses at %s" % (
    sys.argv[1], sys.argv[2], len(wins), len(rows),
    "%.1f-%.1f" % (min(mins), max(mins)) if mins else "-", len(inside),
    sum(r["level"] for r in rows) / max(1, len(rows)), sum(r["kills"] for r in rows) / max(1, len(rows)), lost))' "$1" "$2"
done
rm -rf "$out"
