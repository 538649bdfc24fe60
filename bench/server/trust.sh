#!/usr/bin/env bash
# The server under load and abuse, two builds side by side in one run:
#   bench/server/trust.sh BEFORE_SERVER AFTER_SERVER
# For each build: reads alone (beside nginx serving the same bytes with as
# many workers) and while writes run (SQLite); SQLite writes with 1 and with
# many loops (same durability); PostgreSQL writes with its
# default durability (fsync on); another player's read p99 during a burst of
# passes on one account (both databases); /healthz and a request without
# storage while PostgreSQL is stopped by SIGSTOP; one client holding the
# connections while others connect. Loopback only; every run is bounded.
# THREADS (loops, default 8), DURATION (seconds per wrk run, default 4),
# READ_ROUNDS (turns of reads alone with nginx, default 5; medians),
# STORAGE_WORKERS (the storage pool, default 8), WRITE_ACCOUNTS (accounts the
# write loads spread over, default 16; writes to one account take turns).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/nginx.sh"
root=$(cd "$here/../.." && pwd)
before=${1:?before server binary}
after=${2:?after server binary}
threads=${THREADS:-8}
duration=${DURATION:-4}
for tool in wrk curl python3; do command -v "$tool" > /dev/null || { echo "trust.sh: $tool missing" >&2; exit 1; }; done

work=$(mktemp -d /tmp/bw-trust.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  if [ -f "$work/pgstate/data" ]; then
    data=$(cat "$work/pgstate/data")
    [ -f "$data/db/postmaster.pid" ] && kill -CONT "$(head -1 "$data/db/postmaster.pid")" 2> /dev/null || true
    for c in $(pgrep -P "$(head -1 "$data/db/postmaster.pid" 2> /dev/null || echo 1)" 2> /dev/null || true); do kill -CONT "$c" 2> /dev/null || true; done
  fi
  bash "$root/tests/server/pg_cluster.sh" stop "$work/pgstate" > /dev/null 2>&1 || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Tables with attributes long enough that upgrades never run out.
long_upgrade_tables "$root" "$work/tables"

config() {  # $1: before|after, $2: loops, $3: file
  local bin=$before
  [ "$1" = after ] && bin=$after
  bench_settings "$bin" "$2" "${STORAGE_WORKERS:-8}" "$3"
}

port=0
start_server() {  # $1: binary, $2: before|after, $3: loops, $4: db url
  config "$2" "$3" "$work/server.json"
  : > "$work/server.out"
  "${server_pin[@]}" "$1" --listen 127.0.0.1:0 --config "$work/server.json" --db "$4" --tables "$work/tables" \
    > "$work/server.out" 2> "$work/server.err" &
  server_pid=$!
  pids+=($server_pid)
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
stop_server() { kill "$server_pid" 2> /dev/null || true; wait "$server_pid" 2> /dev/null || true; }

login() { bench_login "$port" "$1"; }  # $1: account
rps_of() { sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p'; }
p99_of() { sed -n 's/^ *99% *\([0-9.]*[a-z]*\).*/\1/p'; }
writers() {  # the accounts for the write runs (WRITE_ACCOUNTS, 16)
  : > "$work/accounts.txt"
  for i in $(seq 1 "${WRITE_ACCOUNTS:-16}"); do login "writer-$i" >> "$work/accounts.txt"; done
}
write_rate() { "${client_pin[@]}" wrk -t4 -c64 -d"${duration}s" -s "$here/upgrade.lua" "http://127.0.0.1:$port" -- "$work/accounts.txt" |
               sed -n 's/^WRITES_PER_SECOND \([0-9]*\)$/\1/p'; }

pg_url=""
if bash "$root/tests/server/pg_cluster.sh" start "$work/pgstate" 2> /dev/null && [ -f "$work/pgstate/url" ]; then
  pg_url=$(cat "$work/pgstate/url")
fi
# PostgreSQL with its own durability for these figures.
if [ -n "$pg_url" ]; then
  bash "$root/tests/server/pg_cluster.sh" stop "$work/pgstate" > /dev/null 2>&1
  BW_PG_FSYNC=on "${pg_pin[@]}" bash "$root/tests/server/pg_cluster.sh" start "$work/pgstate"
  pg_url=$(cat "$work/pgstate/url")
fi
fresh_pg() {  # $1: a new database's name on the cluster
  local base=${pg_url%/*}
  PGPASSWORD=$(sed -n 's|postgresql://bw:\([^@]*\)@.*|\1|p' <<< "$pg_url") \
    psql -q -h 127.0.0.1 -p "$(sed -n 's|.*:\([0-9]*\)/postgres$|\1|p' <<< "$pg_url")" -U bw -d postgres \
    -c "CREATE DATABASE $1" > /dev/null
  echo "$base/$1"
}

nginx_port=""  # nginx starts with the first build, serving its reply's size
nginx_pids() { local master; master=$(cat "$work/nginx/nginx.pid"); echo "$master" $(pgrep -P "$master") | tr ' ' ','; }
# read_run URL PIDS: wrk's rate ($read_rps) and, with perf, the CPU time of
# PIDS per request ($read_us, µs). wrk has one core: nginx, which needs less
# CPU per request, can be held to what that core sends, while the server is
# held by its own cores; their CPU per request is the comparison neither
# side's ceiling bends.
have_perf=0
perf stat -e task-clock -- true > /dev/null 2>&1 && have_perf=1
read_run() {
  "${client_pin[@]}" wrk -t4 -c64 -d"${duration}s" "$1" > "$work/read.txt" &
  local wpid=$! clock=""
  read_us=""
  if [ "$have_perf" = 1 ] && [ "$duration" -ge 3 ]; then
    sleep 0.5
    perf stat -x, -e task-clock -p "$2" -o "$work/stat" -- sleep $((duration - 2)) 2> /dev/null || true
    clock=$(awk -F, '/task-clock/ { print $1 }' "$work/stat")
  fi
  wait $wpid
  read_rps=$(rps_of < "$work/read.txt")
  [ -z "$clock" ] || read_us=$(awk -v c="$clock" -v r="$read_rps" -v t=$((duration - 2)) 'BEGIN { if (r > 0) printf "%.1f", c * 1000 / (r * t) }')
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "loops: $threads; wrk runs of ${duration}s; figures: before | after"
for build in before after; do
  bin=$before
  [ "$build" = after ] && bin=$after
  rm -f "$work"/a*.db*
  # 1. Reads alone, then with writes running beside them.
  start_server "$bin" "$build" "$threads" "sqlite:$work/a1.db"
  reader=$(login reader)
  writers
  # Reads alone, taking turns with nginx serving the same bytes with as many
  # workers on the same cores (when installed), READ_ROUNDS times: the
  # medians of the rates and of each round's ratio, so that a slow second
  # of this shared machine weighs on one round, not on the figure.
  [ -n "$nginx_port" ] || ! command -v nginx > /dev/null ||
    start_nginx "$(curl -sf "http://127.0.0.1:$port/vekt/curweapon?$reader" | wc -c)"
  ours=() theirs=() shares=() costs=()
  for _ in $(seq "${READ_ROUNDS:-5}"); do
    read_run "http://127.0.0.1:$port/vekt/curweapon?$reader" "$server_pid"
    ours+=("$read_rps")
    if [ -n "$nginx_port" ]; then
      our_us=$read_us
      read_run "http://127.0.0.1:$nginx_port/curweapon.json" "$(nginx_pids)"
      theirs+=("$read_rps")
      shares+=("$(ratio "${ours[-1]}" "${theirs[-1]}")")
      [ -z "$read_us" ] || costs+=("$(ratio "$our_us" "$read_us")")
    fi
  done
  alone=$(median "${ours[@]}")
  eval "${build}_nginx=$(median "${theirs[@]:-0}") ${build}_share=$(median "${shares[@]:--}")"
  eval "${build}_rounds='$(IFS=/; echo "${shares[*]:-}")' ${build}_cost=$(median "${costs[@]:--}")"
  "${client_pin[@]}" wrk -t4 -c64 -d"${duration}s" -s "$here/upgrade.lua" "http://127.0.0.1:$port" -- "$work/accounts.txt" > "$work/w.txt" &
  wpid=$!
  sleep 0.3
  mixed=$("${client_pin[@]}" wrk -t4 -c64 -d"$((duration - 1))s" "http://127.0.0.1:$port/vekt/curweapon?$reader" | rps_of)
  wait $wpid
  eval "${build}_reads=$alone ${build}_mixed=$mixed"
  # 4a. Another player's reads during a burst of passes on one account.
  burst=$(login burster)
  "${client_pin[@]}" wrk -t4 -c64 -d"${duration}s" "http://127.0.0.1:$port/vekt/levelpassed?$burst&level=1" > "$work/burst.txt" &
  bpid=$!
  sleep 0.3
  eval "${build}_sqlite_burst_p99=$("${client_pin[@]}" wrk -t1 -c4 -d"$((duration - 1))s" --latency "http://127.0.0.1:$port/vekt/curweapon?$reader" | p99_of)"
  eval "${build}_sqlite_burst_rate=$(wait $bpid; rps_of < "$work/burst.txt")"
  stop_server
  # 2. SQLite writes with one loop and with many, each on a fresh server and
  # database, so that neither inherits the other's data or the flood above.
  start_server "$bin" "$build" 1 "sqlite:$work/a2.db"
  writers
  eval "${build}_sqlite_one=$(write_rate)"
  stop_server
  start_server "$bin" "$build" "$threads" "sqlite:$work/a4.db"
  writers
  eval "${build}_sqlite_many=$(write_rate)"
  stop_server

  if [ -n "$pg_url" ]; then
    # 3. PostgreSQL writes; 4b. the burst on PostgreSQL.
    start_server "$bin" "$build" "$threads" "$(fresh_pg "bench_$build")"
    writers
    eval "${build}_pg_writes=$(write_rate)"
    reader=$(login reader)
    burst=$(login burster)
    "${client_pin[@]}" wrk -t4 -c64 -d"${duration}s" "http://127.0.0.1:$port/vekt/levelpassed?$burst&level=1" > "$work/burst.txt" &
    bpid=$!
    sleep 0.3
    eval "${build}_pg_burst_p99=$("${client_pin[@]}" wrk -t1 -c4 -d"$((duration - 1))s" --latency "http://127.0.0.1:$port/vekt/curweapon?$reader" | p99_of)"
    wait $bpid
    # 5. PostgreSQL stopped by SIGSTOP (postmaster and backends).
    data=$(cat "$work/pgstate/data")
    master=$(head -1 "$data/db/postmaster.pid")
    stopped=("$master" $(pgrep -P "$master"))
    kill -STOP "${stopped[@]}"
    # No answer at all within 10 s reads "none 10+".
    health=$(curl -s -o /dev/null -m 10 -w '%{http_code} %{time_total}' "http://127.0.0.1:$port/healthz" || echo "none 10+")
    nostore=$(curl -s -o /dev/null -m 10 -w '%{http_code} %{time_total}' "http://127.0.0.1:$port/vekt/nowhere" || echo "none 10+")
    health=${health/#000 */none 10+} nostore=${nostore/#000 */none 10+}
    kill -CONT "${stopped[@]}"
    eval "${build}_stop_health='$health' ${build}_stop_nostore='$nostore'"
    stop_server
  fi

  # 6. One client holds the connections (from 127.0.0.2 and .3); others connect from 127.0.0.1.
  start_server "$bin" "$build" "$threads" "sqlite:$work/a3.db"
  "${client_pin[@]}" python3 "$here/hold.py" hold "$port" 2100 8 127.0.0.2 127.0.0.3 &
  hpid=$!
  sleep 2
  eval "${build}_held='$(timeout 40 "${client_pin[@]}" python3 "$here/hold.py" probe "$port" 254 || echo "0 254 timeout")'"
  kill $hpid 2> /dev/null || true
  wait $hpid 2> /dev/null || true
  stop_server
done

echo
echo "reads alone (req/s, median):              $before_reads | $after_reads"
echo "nginx, same bytes, as many workers:       $before_nginx | $after_nginx"
echo "  reads alone ÷ nginx (goal: 0.8 or more): $before_share | $after_share  (median of the rounds: $before_rounds | $after_rounds)"
echo "  CPU per read ÷ nginx's (median):         $before_cost | $after_cost"
echo "reads while writes run (req/s):           $before_mixed | $after_mixed"
echo "  ratio to reads alone:                   $(ratio "$before_mixed" "$before_reads") | $(ratio "$after_mixed" "$after_reads")"
echo "SQLite writes, 1 loop (/s):               $before_sqlite_one | $after_sqlite_one"
echo "SQLite writes, $threads loops (/s):              $before_sqlite_many | $after_sqlite_many"
echo "other player's read p99, SQLite burst:    $before_sqlite_burst_p99 | $after_sqlite_burst_p99"
if [ -n "$pg_url" ]; then
  echo "PostgreSQL writes, fsync on (/s):         $before_pg_writes | $after_pg_writes"
  echo "other player's read p99, PostgreSQL burst: $before_pg_burst_p99 | $after_pg_burst_p99"
  echo "PostgreSQL stopped: /healthz (code s):    $before_stop_health | $after_stop_health"
  echo "PostgreSQL stopped: no-storage request:   $before_stop_nostore | $after_stop_nostore"
fi
echo "connections held: others served, of, p99 ms: $before_held | $after_held"
