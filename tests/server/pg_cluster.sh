#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server tests, on 127.0.0.1 only.
#   pg_cluster.sh start DIR   writes DIR/url (a postgresql:// URL with a fresh
#                             random password), or DIR/absent when PostgreSQL
#                             is not installed
#   pg_cluster.sh stop DIR    stops the cluster and removes its files
# BW_PG_FSYNC=on keeps PostgreSQL's own durability (the tests turn it off).
# As root the cluster runs as the unprivileged user nobody.
set -euo pipefail
cmd=${1:?start or stop}
dir=${2:?state folder}

find_bin() {
  if [ -n "${BW_PG_BIN:-}" ]; then echo "$BW_PG_BIN"; return; fi
  if [ -x /usr/lib/postgresql/15/bin/initdb ]; then echo /usr/lib/postgresql/15/bin; return; fi
  local newest
  newest=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  echo "$newest"
}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

case "$cmd" in
start)
  rm -rf "$dir"
  mkdir -p "$dir"
  bin=$(find_bin)
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
    echo "PostgreSQL server binaries (initdb, pg_ctl) are not installed under /usr/lib/postgresql" > "$dir/absent"
    exit 0
  fi
  data=$(mktemp -d /tmp/bw-pg.XXXXXX)
  echo "$data" > "$dir/data"
  if [ "$(id -u)" -eq 0 ]; then chown nobody "$data"; fi
  cd "$data"
  password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
  printf '%s\n' "$password" > "$data/pw"
  chmod 600 "$data/pw"
  if [ "$(id -u)" -eq 0 ]; then chown nobody "$data/pw"; fi
  as_owner "$bin/initdb" -D "$data/db" -U bw --pwfile="$data/pw" -A scram-sha-256 -E UTF8 --no-sync \
    > "$data/initdb.log" 2>&1 || { cat "$data/initdb.log" >&2; exit 1; }
  rm -f "$data/pw"
  # A free port: try random ones until the server starts on one.
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    port=$(( 20000 + RANDOM % 40000 ))
    if as_owner "$bin/pg_ctl" -D "$data/db" -l "$data/server.log" -w -t 30 \
         -o "-c listen_addresses=127.0.0.1 -p $port -k $data -c fsync=${BW_PG_FSYNC:-off} -c max_connections=200" start \
         > /dev/null 2>&1; then
      echo "postgresql://bw:$password@127.0.0.1:$port/postgres" > "$dir/url"
      chmod 600 "$dir/url"
      exit 0
    fi
  done
  cat "$data/server.log" >&2 || true
  exit 1
  ;;
stop)
  if [ -f "$dir/data" ]; then
    data=$(cat "$dir/data")
    bin=$(find_bin)
    if [ -d "$data/db" ]; then
      (cd "$data" && as_owner "$bin/pg_ctl" -D "$data/db" -m immediate -w stop > /dev/null 2>&1) || true
    fi
    rm -rf "$data"
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: pg_cluster.sh start|stop DIR" >&2
  exit 2
  ;;
esac
