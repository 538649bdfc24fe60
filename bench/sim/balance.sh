#!/bin/sh
# The balance measurements: 20 seeds of each case, one battle a process,
# in parallel; prints one line per case.
#   bench/sim/balance.sh [SIM] [SEEDS]     (ASSETS=DIR plays other tables, CASES="bot-top-15" fewer cases)
# A case is player-account-chapter: player bot (the autoplay bot) or idle
# (stands still, takes the first card), account new or top.
#   case               target
#   bot, new, ch. 1    wins at least 70 % in 3 to 8 minutes
#   idle, new, ch. 1   loses at least 90 %
#   idle, new, ch. 2   loses at least 90 % (harder than chapter 1)
#   bot, new, ch. 15   loses at least 90 %
#   bot, top, ch. 15   wins at least half
# "seen" is the mean of the most enemies on screen at once in the first 15 s.
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
sim=${1:-$root/build/release/src/sim/bladewave-sim}
seeds=${2:-20}
jobs=${JOBS:-12}
cases=${CASES:-"bot-new-1 idle-new-1 idle-new-2 bot-new-15 bot-top-15"}
assets=${ASSETS:+--assets $ASSETS}
out=$(mktemp -d)
top="$root/src/sim/profiles/top.json"
for s in $(seq 1 "$seeds"); do
  for c in $cases; do echo "$c" | tr '-' ' ' | sed "s/\$/ $s/"; done
done | xargs -P "$jobs" -n 4 sh -c '
  if [ "$2" = top ]; then p="--profile '"$top"'"; else p=""; fi
  "'"$sim"'" '"$assets"' --player "$1" --chapter "$3" --seed "$4" $p --json | head -1 > "'"$out"'/$1-$2-$3-$4.json"' sh
for c in $cases; do
  cat "$out/$c"-*.json | python3 -c '
import json, sys
rows = [json.loads(l) for l in sys.stdin if l.strip()]
wins = [r for r in rows if r["result"] == "win"]
mins = [r["seconds"] / 60 for r in wins]
inside = [m for m in mins if 3 <= m <= 8]
lost = sorted(round(r["seconds"] / 60, 1) for r in rows if r["result"] != "win")
n = max(1, len(rows))
print("%-4s %-3s chapter %-2s wins %2d/%d  win minutes %s  in 3-8 min %2d  level %4.1f  kills %4.0f  seen %4.1f  losses at %s" % (
    sys.argv[1], sys.argv[2], sys.argv[3], len(wins), len(rows),
    "%4.1f-%4.1f" % (min(mins), max(mins)) if mins else "    -    ", len(inside),
    sum(r["level"] for r in rows) / n, sum(r["kills"] for r in rows) / n,
    sum(r.get("enemies_seen", 0) for r in rows) / n, lost))' $(echo "$c" | tr '-' ' ')
done
rm -rf "$out"
