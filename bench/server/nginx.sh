# Sourced by the server benchmarks: nginx beside the server, the server's
# settings, logins, and the tables of the write runs.
# SERVER_CPUS and CLIENT_CPUS (taskset lists, for example 12,13 and 14) pin
# the server and nginx to the one, wrk to the other; PG_CPUS pins PostgreSQL
# where a benchmark starts one (for example beside the server); unset: anywhere.
server_pin=() client_pin=() pg_pin=()
[ -n "${SERVER_CPUS:-}" ] && server_pin=(taskset -c "$SERVER_CPUS")
[ -n "${CLIENT_CPUS:-}" ] && client_pin=(taskset -c "$CLIENT_CPUS")
[ -n "${PG_CPUS:-}" ] && pg_pin=(taskset -c "$PG_CPUS")
# start_nginx SIZE: nginx with $threads workers on a free port ($nginx_port),
# serving a file of SIZE bytes as /curweapon.json out of $work; its pid goes
# on $pids, so the benchmark's clean-up stops it.
start_nginx() {
  mkdir -p "$work/www" "$work/nginx"
  head -c "$1" /dev/zero | tr '\0' 'x' > "$work/www/curweapon.json"
  chmod 644 "$work/www/curweapon.json"
  local attempt
  # A random port may be taken (by a client's socket, say): then another.
  for attempt in 1 2 3 4 5 6 7 8; do
    nginx_port=$(( 20000 + RANDOM % 40000 ))
    cat > "$work/nginx/nginx.conf" << CONF
worker_processes $threads;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    location / { default_type application/json; }
  }
}
CONF
    rm -f "$work/nginx/nginx.pid"
    "${server_pin[@]}" nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2> "$work/nginx/start.err" &
    local pid=$! tries
    # Started once it has written its pid file; gone when the port was taken.
    for tries in $(seq 100); do
      if [ -s "$work/nginx/nginx.pid" ] && kill -0 "$pid" 2> /dev/null; then
        pids+=($pid)
        sleep 0.2
        return
      fi
      kill -0 "$pid" 2> /dev/null || break
      sleep 0.05
    done
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  cat "$work/nginx/start.err" >&2
  return 1
}

# The game's tables into $2, with attributes long enough that upgrades never
# run out (5 attributes of 6000 levels at 1 gold), for the write runs.
long_upgrade_tables() {  # $1: the repository, $2: the folder
  mkdir -p "$2"
  cp "$1"/assets/tables/*.json "$2/"
  {
    printf '{"data":['
    local sep="" id lv
    for id in 1 2 3 4 5; do
      for ((lv = 1; lv <= 6000; lv++)); do
        printf '%s{"id":%d,"level":%d,"cost":%d}' "$sep" "$id" "$lv" $((lv > 1 ? 1 : 0))
        sep=","
      done
    done
    printf ']}'
  } > "$2/CharUpgradeJson.json"
}

# The settings of a benchmark's server, limits off and a rich new account:
#   bench_settings_form verify|limits|old LOOPS WORKERS
# "verify" also turns off the check of won battles (for bursts of passes);
# "old" is what the builds before the limits and the storage pool take.
bench_settings_form() {
  if [ "$1" = old ]; then
    cat << JSON
{"threads": $2, "limits": {"max_connections": 2000},
 "new_account": {"role": {"Gold": 1000000000, "CurChapterLv": 1}}}
JSON
    return
  fi
  local verify=""
  [ "$1" = verify ] && verify='"verify": {"enabled": false, "pass_min_time_share": 0},'
  cat << JSON
{"threads": $2, "limits": {"max_connections": 2000, "max_connections_per_address": 1024,
   "logins_per_second": 0, "new_accounts_per_second": 0, "writes_per_second": 0},
 "storage": {"workers": $3}, $verify
 "new_account": {"role": {"Gold": 1000000000, "CurChapterLv": 1}}}
JSON
}

# The newest settings that server BIN takes, into FILE: an older build
# refuses settings it does not know, so that two builds that know the same
# settings run with the same ones.
#   bench_settings BIN LOOPS WORKERS FILE
bench_settings() {
  local form check
  for form in verify limits; do
    bench_settings_form "$form" "$2" "$3" > "$4"
    check=$("$1" --config "$4" --listen 127.0.0.1:x 2>&1 || true)
    grep -q "unknown setting" <<< "$check" || return 0
  done
  bench_settings_form old "$2" "$3" > "$4"
}

# Logs ACCOUNT in on the server at PORT; prints uid=…&session=…&time=… for
# the wrk scripts and the query strings.
bench_login() {  # $1: port, $2: account
  local reply
  reply=$(curl -sf "http://127.0.0.1:$1/vekt/login?channel=0&version=1.0&platform=PC&account=$2&device=")
  echo "uid=$(sed -n 's/.*"uid":\([0-9]*\).*/\1/p' <<< "$reply")&session=$(sed -n 's/.*"session":"\([0-9a-f]*\)".*/\1/p' <<< "$reply")&time=$(sed -n 's/.*"time":\([0-9]*\).*/\1/p' <<< "$reply")"
}
