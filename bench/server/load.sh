#!/usr/bin/env bash
# Load figures of bladewave-server on loopback, from one run:
#   1. requests per second for curweapon, beside nginx serving a static file
#      of the same size (same number of workers, connections and wrk threads);
#   2. the 99th percentile latency of curweapon at 256 connections;
#   3. attribute upgrades (liantixiuling) committed per second on SQLite.
# Usage: bench/server/load.sh [path/to/bladewave-server]
# Settings through the environment: THREADS (server loops and nginx workers,
# default 8), WRK_THREADS (default 4), DURATION (seconds per run, default 5).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/nginx.sh"
root=$(cd "$here/../.." && pwd)
server_bin=${1:-$root/build/dev/src/server/bladewave-server}
threads=${THREADS:-8}
wrk_threads=${WRK_THREADS:-4}
duration=${DURATION:-5}
for tool in wrk nginx curl; do
  command -v "$tool" > /dev/null || { echo "load.sh: $tool is not installed (scripts/setup installs it)" >&2; exit 1; }
done
[ -x "$server_bin" ] || { echo "load.sh: no server binary at $server_bin" >&2; exit 1; }

work=$(mktemp -d /tmp/bw-load.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Tables for the write run.
long_upgrade_tables "$root" "$work/tables"
# The write run hammers 16 accounts far past a player's per-account limit, so
# the limits are off (a build that predates them is given the older settings).
cat > "$work/server.json" << JSON
{"threads": $threads, "limits": {"max_connections": 100000, "writes_per_second": 0, "logins_per_second": 0},
 "new_account": {"role": {"Gold": 1000000000, "CurChapterLv": 1}}}
JSON
check=$("$server_bin" --config "$work/server.json" --listen 127.0.0.1:x 2>&1 || true)
if grep -q "unknown setting" <<< "$check"; then
  cat > "$work/server.json" << JSON
{"threads": $threads, "limits": {"max_connections": 100000},
 "new_account": {"role": {"Gold": 1000000000, "CurChapterLv": 1}}}
JSON
fi

start_server() {  # $1: tables folder; sets port (runs in this shell, so that its pid is kept)
  "${server_pin[@]}" "$server_bin" --listen 127.0.0.1:0 --config "$work/server.json" --db "sqlite:$work/accounts.db" \
    --tables "$1" > "$work/server.out" 2> "$work/server.err" &
  pids+=($!)
  for _ in $(seq 200); do
    if grep -q "listening on" "$work/server.out" 2> /dev/null; then
      port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.out")
      return
    fi
    sleep 0.05
  done
  cat "$work/server.err" >&2
  exit 1
}

login() { bench_login "$@"; }  # $1: port, $2: account

rps_of() { sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p'; }

start_server "$work/tables"
cred=$(login "$port" bench-reader)
target="/vekt/curweapon?$cred"
size=$(curl -sf "http://127.0.0.1:$port$target" | wc -c)

# nginx with the same number of workers, serving a file of the reply's size.
start_nginx "$size"
curl -sf "http://127.0.0.1:$nginx_port/curweapon.json" > /dev/null || { cat "$work/nginx/error.log" >&2; exit 1; }

echo "reply size: $size bytes; $threads server loops and nginx workers; wrk -t$wrk_threads, ${duration}s runs"
server_rps=$("${client_pin[@]}" wrk -t"$wrk_threads" -c64 -d"${duration}s" "http://127.0.0.1:$port$target" | rps_of)
nginx_rps=$("${client_pin[@]}" wrk -t"$wrk_threads" -c64 -d"${duration}s" "http://127.0.0.1:$nginx_port/curweapon.json" | rps_of)
echo "curweapon:            $server_rps requests/s at 64 connections"
echo "nginx, same size:     $nginx_rps requests/s at 64 connections"
awk -v s="$server_rps" -v n="$nginx_rps" 'BEGIN { printf "ratio:                %.2f of nginx (goal: at least 0.80)\n", s / n }'

p99=$("${client_pin[@]}" wrk -t"$wrk_threads" -c256 -d"${duration}s" --latency "http://127.0.0.1:$port$target" |
      sed -n 's/^ *99% *\([0-9.]*[a-z]*\).*/\1/p')
echo "curweapon p99:        $p99 at 256 connections (goal: 5ms or less)"

: > "$work/accounts.txt"
for i in $(seq 1 16); do login "$port" "bench-writer-$i" >> "$work/accounts.txt"; done
writes=$("${client_pin[@]}" wrk -t"$wrk_threads" -c64 -d"${duration}s" -s "$here/upgrade.lua" "http://127.0.0.1:$port" -- "$work/accounts.txt" |
         sed -n 's/^WRITES_PER_SECOND \([0-9]*\)$/\1/p')
echo "liantixiuling writes: $writes committed/s on SQLite at 64 connections (goal: 5000 or more)"
