#!/bin/sh
# Runs the rough model over chapters and accounts in parallel:
#   tools/tables/sweep.sh "1 3 5" "new mid" 4
# prints one line per chapter and account: wins, mean battle minutes.
here=$(dirname "$0")
chapters=${1:-"1 5 10 15"}
profiles=${2:-"new full"}
runs=${3:-4}
shift 3 2>/dev/null
extra="$*"
out=$(mktemp -d)
for c in $chapters; do
  for p in $profiles; do
    for s in $(seq 1 "$runs"); do
      python3 "$here/roughsim.py" --chapter "$c" --profile "$p" --runs 1 --seed $((s * 7919)) $extra \
        | grep '^{' > "$out/$c-$p-$s.json" &
    done
  done
  wait
done
for c in $chapters; do
  for p in $profiles; do
    cat "$out"/$c-$p-*.json | python3 -c '
import json, sys
rows = [json.loads(l) for l in sys.stdin if l.strip()]
wins = [r for r in rows if r["result"] == "win"]
mins = sum(r["seconds"] for r in wins) / 60.0 / max(1, len(wins))
lost = [r["seconds"] for r in rows if r["result"] != "win"]
print("chapter %s %-4s wins %d/%d  win minutes %.1f  level %s  max alive %s  taken %s  losses at %s" % (
    sys.argv[1], sys.argv[2], len(wins), len(rows), mins,
    [r["level"] for r in rows], [r["max_alive"] for r in rows], [r["taken"] for r in rows], lost))' "$c" "$p"
  done
done
rm -rf "$out"
