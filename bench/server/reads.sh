#!/usr/bin/env bash
# Reads alone (curweapon on SQLite) of one or more server builds beside nginx
# serving a file of the reply's size with as many workers, in rounds that
# take turns, so that a busy machine slows every side alike. For each run:
# requests per second, the server's CPU time per request and its context
# switches per request (perf stat, when perf is installed); at the end, the
# median of each build's rate over nginx's rate of the same round.
#   bench/server/reads.sh SERVER [SERVER...]
# ROUNDS (default 4), DURATION (seconds per run, default 4), THREADS (loops
# and nginx workers, default 8), WORKERS (storage workers, default 8).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/nginx.sh"
root=$(cd "$here/../.." && pwd)
[ $# -ge 1 ] || { echo "usage: bench/server/reads.sh SERVER [SERVER...]" >&2; exit 2; }
rounds=${ROUNDS:-4}
duration=${DURATION:-4}
threads=${THREADS:-8}
workers=${WORKERS:-8}
for tool in wrk nginx curl; do
  command -v "$tool" > /dev/null || { echo "reads.sh: $tool is not installed (scripts/setup installs it)" >&2; exit 1; }
done
have_perf=0
perf stat -e task-clock -- true > /dev/null 2>&1 && have_perf=1

work=$(mktemp -d /tmp/bw-reads.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/server.json" << JSON
{"threads": $threads, "storage": {"workers": $workers},
 "limits": {"max_connections": 100000, "writes_per_second": 0, "logins_per_second": 0}}
JSON
names=() urls=() targets=()
i=0
for bin in "$@"; do
  i=$((i + 1))
  "${server_pin[@]}" "$bin" --listen 127.0.0.1:0 --config "$work/server.json" --db "sqlite:$work/a$i.db" --tables "$root/assets/tables" \
    > "$work/out$i" 2> "$work/err$i" &
  pid=$!
  pids+=($pid)
  for _ in $(seq 200); do grep -q "listening on" "$work/out$i" 2> /dev/null && break; sleep 0.05; done
  port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/out$i")
  [ -n "$port" ] || { cat "$work/err$i" >&2; exit 1; }
  reply=$(curl -sf "http://127.0.0.1:$port/vekt/login?channel=0&version=1.0&platform=PC&account=reader&device=")
  cred="uid=$(sed -n 's/.*"uid":\([0-9]*\).*/\1/p' <<< "$reply")&session=$(sed -n 's/.*"session":"\([0-9a-f]*\)".*/\1/p' <<< "$reply")&time=$(sed -n 's/.*"time":\([0-9]*\).*/\1/p' <<< "$reply")"
  names+=("$i:$(basename "$bin")")
  urls+=("http://127.0.0.1:$port/vekt/curweapon?$cred")
  targets+=("$pid")
done

size=$(curl -sf "${urls[0]}" | wc -c)
start_nginx "$size"
master=$(cat "$work/nginx/nginx.pid")
names+=("nginx")
urls+=("http://127.0.0.1:$nginx_port/curweapon.json")
targets+=("$(echo "$master" $(pgrep -P "$master") | tr ' ' ',')")

echo "reply size: $size bytes; $threads loops and nginx workers, $workers storage workers; wrk -t4 -c64, ${duration}s runs"
: > "$work/all"
for round in $(seq "$rounds"); do
  for k in "${!names[@]}"; do
    "${client_pin[@]}" wrk -t4 -c64 -d"${duration}s" "${urls[$k]}" > "$work/wrk" 2>&1 &
    wpid=$!
    clock="" switches=""
    if [ "$have_perf" = 1 ]; then
      sleep 0.5
      perf stat -x, -e task-clock,context-switches -p "${targets[$k]}" -o "$work/stat" -- sleep $((duration - 1)) 2> /dev/null || true
      clock=$(awk -F, '/task-clock/ { print $1 }' "$work/stat")
      switches=$(awk -F, '/context-switches/ { print $1 }' "$work/stat")
    fi
    wait $wpid
    rps=$(sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p' "$work/wrk")
    awk -v n="${names[$k]}" -v r="$rps" -v c="$clock" -v s="$switches" -v t=$((duration - 1)) 'BEGIN {
      printf "%-28s %9.0f requests/s", n, r
      if (c != "" && r > 0) printf "  %5.1f µs CPU and %4.2f switches per request", c * 1000 / (r * t), s / (r * t)
      printf "\n" }' | tee -a "$work/all"
  done
done
echo "median over the rounds of requests/s ÷ nginx's in the same round (goal: 0.8 or more):"
awk '{ name[NR] = $1; rate[NR] = $2 }
END {
  for (i = 1; i <= NR; i++) if (name[i] == "nginx")
    for (j = i - 1; j >= 1 && name[j] != "nginx"; j--) { k = name[j]; n[k]++; r[k, n[k]] = rate[j] / rate[i] }
  for (k in n) {
    m = n[k]
    for (a = 1; a <= m; a++) v[a] = r[k, a]
    for (a = 1; a <= m; a++) for (b = a + 1; b <= m; b++) if (v[b] < v[a]) { t = v[a]; v[a] = v[b]; v[b] = t }
    printf "  %-28s %.2f\n", k, (m % 2) ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
  }
}' "$work/all"
