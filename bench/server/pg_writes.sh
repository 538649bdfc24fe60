#!/usr/bin/env bash
# PostgreSQL writes (attribute upgrades, PostgreSQL's own durability) of two
# or more server builds, taking turns in rounds (A B A B), each run on a
# fresh database; at the end each build's median and its median ratio to the
# first build in the same round.
#   bench/server/pg_writes.sh SERVER [SERVER...]
# ROUNDS (default 4), DURATION (seconds per run, default 4), THREADS (loops,
# default 2), STORAGE_WORKERS (the pool, default 8), WRITE_ACCOUNTS (accounts
# the writes spread over, default 16), CONNECTIONS (wrk's, default 64).
# SERVER_CPUS, CLIENT_CPUS and PG_CPUS pin the server, wrk and PostgreSQL.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/nginx.sh"
root=$(cd "$here/../.." && pwd)
[ $# -ge 1 ] || { echo "usage: bench/server/pg_writes.sh SERVER [SERVER...]" >&2; exit 2; }
rounds=${ROUNDS:-4}
duration=${DURATION:-4}
threads=${THREADS:-2}
for tool in wrk curl psql; do command -v "$tool" > /dev/null || { echo "pg_writes.sh: $tool missing" >&2; exit 1; }; done

work=$(mktemp -d /tmp/bw-pgw.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  bash "$root/tests/server/pg_cluster.sh" stop "$work/pgstate" > /dev/null 2>&1 || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

long_upgrade_tables "$root" "$work/tables"
# Each build gets the newest settings it takes, chosen once.
k=0
for bin in "$@"; do
  k=$((k + 1))
  bench_settings "$bin" "$threads" "${STORAGE_WORKERS:-8}" "$work/server$k.json"
done
BW_PG_FSYNC=on "${pg_pin[@]}" bash "$root/tests/server/pg_cluster.sh" start "$work/pgstate"
[ -f "$work/pgstate/url" ] || { echo "pg_writes.sh: PostgreSQL is not installed" >&2; exit 1; }
pg_url=$(cat "$work/pgstate/url")
fresh_pg() {  # $1: a new database's name
  PGPASSWORD=$(sed -n 's|postgresql://bw:\([^@]*\)@.*|\1|p' <<< "$pg_url") \
    psql -q -h 127.0.0.1 -p "$(sed -n 's|.*:\([0-9]*\)/postgres$|\1|p' <<< "$pg_url")" -U bw -d postgres \
    -c "CREATE DATABASE $1" > /dev/null
  echo "${pg_url%/*}/$1"
}

run() {  # $1: binary, $2: its settings, $3: database name; prints the paid upgrades per second
  : > "$work/out"  # not the previous server's port
  "${server_pin[@]}" "$1" --listen 127.0.0.1:0 --config "$2" --db "$(fresh_pg "$3")" \
    --tables "$work/tables" > "$work/out" 2> "$work/err" &
  local pid=$! port="" i
  pids+=($pid)
  for _ in $(seq 200); do grep -q "listening on" "$work/out" 2> /dev/null && break; sleep 0.05; done
  port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/out")
  [ -n "$port" ] || { cat "$work/err" >&2; exit 1; }
  : > "$work/accounts.txt"
  for i in $(seq 1 "${WRITE_ACCOUNTS:-16}"); do bench_login "$port" "writer-$i" >> "$work/accounts.txt"; done
  "${client_pin[@]}" wrk -t4 -c"${CONNECTIONS:-64}" -d"${duration}s" -s "$here/upgrade.lua" "http://127.0.0.1:$port" -- "$work/accounts.txt" |
    sed -n 's/^WRITES_PER_SECOND \([0-9]*\)$/\1/p'
  kill -0 "$pid" 2> /dev/null || { echo "pg_writes.sh: the server stopped:" >&2; tail -5 "$work/err" >&2; }
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
}

echo "PostgreSQL writes, fsync on: $threads loops, pool ${STORAGE_WORKERS:-8}, ${WRITE_ACCOUNTS:-16} accounts, wrk -c${CONNECTIONS:-64}, ${duration}s runs"
: > "$work/all"
for round in $(seq "$rounds"); do
  k=0
  for bin in "$@"; do
    k=$((k + 1))
    rate=$(run "$bin" "$work/server$k.json" "r${round}_b$k")
    printf '%d %d %s\n' "$round" "$k" "$rate" >> "$work/all"
    printf 'round %d  %d:%-24s %7s/s\n' "$round" "$k" "$(basename "$(dirname "$bin")")/$(basename "$bin")" "$rate"
  done
done
echo "medians (rate; ratio to build 1 in the same round):"
awk '{ rate[$1, $2] = $3; if ($1 > rounds) rounds = $1; if ($2 > builds) builds = $2 }
function median(v, n,   a, b, t) {
  for (a = 1; a <= n; a++) for (b = a + 1; b <= n; b++) if (v[b] < v[a]) { t = v[a]; v[a] = v[b]; v[b] = t }
  return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
END {
  for (k = 1; k <= builds; k++) {
    split("", r); split("", q)
    for (i = 1; i <= rounds; i++) { r[i] = rate[i, k]; q[i] = rate[i, 1] > 0 ? rate[i, k] / rate[i, 1] : 0 }
    printf "  build %d: %.0f/s  %.2f x\n", k, median(r, rounds), median(q, rounds)
  }
}' "$work/all"
