#!/usr/bin/env bash
# Reads while writes run, the figure of trust.sh's first step alone, for one
# or more server builds in rounds that take turns (A B A B), with medians:
#   bench/server/mixed.sh SERVER [SERVER...]
# Each run: curweapon reads alone, then the same reads beside a flood of
# attribute upgrades on 64 connections (SQLite), the upgrades committed per
# second meanwhile and then alone, and the CPU seconds the server's threads (by name) and
# the two wrk clients spent during the mixed part.
# ROUNDS (default 3), DURATION (seconds per wrk run, default 4), THREADS
# (loops, default 8), WORKERS (storage workers, default 8); SERVER_CPUS and
# CLIENT_CPUS pin the server and wrk (see nginx.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/nginx.sh"
root=$(cd "$here/../.." && pwd)
[ $# -ge 1 ] || { echo "usage: bench/server/mixed.sh SERVER [SERVER...]" >&2; exit 2; }
rounds=${ROUNDS:-3}
duration=${DURATION:-4}
threads=${THREADS:-8}
workers=${WORKERS:-8}
for tool in wrk curl; do command -v "$tool" > /dev/null || { echo "mixed.sh: $tool missing" >&2; exit 1; }; done

work=$(mktemp -d /tmp/bw-mixed.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

long_upgrade_tables "$root" "$work/tables"
bench_settings_form limits "$threads" "$workers" > "$work/server.json"

login() { bench_login "$port" "$1"; }  # $1: account
rps_of() { sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p'; }
# CPU ticks of each thread of process $1, as "name ticks" lines.
ticks() { for t in /proc/"$1"/task/*; do
            awk -v n="$(cat "$t/comm" 2> /dev/null)" '{ print n, $14 + $15 }' "$t/stat" 2> /dev/null || true
          done; }
# CPU seconds by thread name between two ticks() files.
cpu_by_name() { awk -v hz="$(getconf CLK_TCK)" 'FNR == NR { a[$1] += $2; next } { b[$1] += $2 }
                END { for (n in b) printf "%s %.2f  ", n, (b[n] - a[n]) / hz; print "" }' "$1" "$2"; }
proc_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' /proc/"$1"/stat; }

echo "loops: $threads, storage workers: $workers; wrk runs of ${duration}s; $rounds rounds"
declare -A ratios alone_writes
for ((r = 1; r <= rounds; r++)); do
  for b in "$@"; do
    rm -f "$work"/a.db*
    "${server_pin[@]}" "$b" --listen 127.0.0.1:0 --config "$work/server.json" --db "sqlite:$work/a.db" \
      --tables "$work/tables" > "$work/server.out" 2> "$work/server.err" &
    spid=$!
    pids+=($spid)
    port=""
    for _ in $(seq 200); do
      grep -q "listening on" "$work/server.out" 2> /dev/null && break
      sleep 0.05
    done
    port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.out")
    [ -n "$port" ] || { cat "$work/server.err" >&2; exit 1; }
    reader=$(login reader)
    : > "$work/accounts.txt"
    for i in $(seq 1 16); do login "writer-$i" >> "$work/accounts.txt"; done
    alone=$("${client_pin[@]}" wrk -t4 -c64 -d"${duration}s" "http://127.0.0.1:$port/vekt/curweapon?$reader" | rps_of)
    "${client_pin[@]}" wrk -t4 -c64 -d"${duration}s" -s "$here/upgrade.lua" "http://127.0.0.1:$port" -- "$work/accounts.txt" > "$work/w.txt" &
    wpid=$!
    sleep 0.3
    ticks "$spid" > "$work/t0"
    "${client_pin[@]}" wrk -t4 -c64 -d"$((duration - 1))s" "http://127.0.0.1:$port/vekt/curweapon?$reader" > "$work/r.txt" &
    rpid=$!
    sleep 0.2
    w0=$(proc_cpu "$wpid") r0=$(proc_cpu "$rpid")
    sleep $((duration - 2))
    w1=$(proc_cpu "$wpid") r1=$(proc_cpu "$rpid")
    wait $rpid
    ticks "$spid" > "$work/t1"
    wait $wpid
    mixed=$(rps_of < "$work/r.txt")
    writes=$(sed -n 's/^WRITES_PER_SECOND \([0-9]*\)$/\1/p' "$work/w.txt")
    # Then the writes alone, which must not lose what the reads are given.
    writes_alone=$("${client_pin[@]}" wrk -t4 -c64 -d"${duration}s" -s "$here/upgrade.lua" "http://127.0.0.1:$port" -- "$work/accounts.txt" |
                   sed -n 's/^WRITES_PER_SECOND \([0-9]*\)$/\1/p')
    kill "$spid"; wait "$spid" 2> /dev/null || true
    ratio=$(awk -v a="$mixed" -v b="$alone" 'BEGIN { printf "%.2f", a / b }')
    ratios[$b]+="$ratio "
    alone_writes[$b]+="$writes_alone "
    printf '%s: alone %s, mixed %s, ratio %s, writes %s/s (alone %s/s); wrk cpu/s: reads %s writes %s\n' "$b" "$alone" "$mixed" "$ratio" \
      "$writes" "$writes_alone" \
      "$(awk -v a="$r0" -v b="$r1" -v d=$((duration - 2)) 'BEGIN { printf "%.2f", (b - a) / d }')" \
      "$(awk -v a="$w0" -v b="$w1" -v d=$((duration - 2)) 'BEGIN { printf "%.2f", (b - a) / d }')"
    echo "  server cpu s by thread: $(cpu_by_name "$work/t0" "$work/t1")"
  done
done
echo
median() { tr ' ' '\n' <<< "$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
for b in "$@"; do
  echo "$b: median ratio $(median "${ratios[$b]}"), median writes alone $(median "${alone_writes[$b]}")/s"
done
