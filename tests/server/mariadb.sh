#!/usr/bin/env bash
# A private MariaDB server for the server contract tests.
#   mariadb.sh start DIR   initialise DIR (once), start mariadbd on a free port of 127.0.0.1,
#                          create database shop_test and user shop@127.0.0.1 (no password),
#                          and print one line on stdout: mysql://shop@127.0.0.1:PORT/shop_test
#   mariadb.sh stop DIR    stop it
# Everything else goes to stderr. A server that cannot start makes `start` print the tail of
# its error log and exit non-zero.
set -euo pipefail

usage() { echo "usage: $0 start DIR | stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
cmd=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
data=$dir/data
sock=$dir/mysqld.sock
pidfile=$dir/mysqld.pid
errlog=$dir/error.log
portfile=$dir/port

user_args=()
[ "$(id -u)" -eq 0 ] && user_args=(--user=root)

running() {
  [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null
}

client() {
  mariadb --no-defaults --protocol=socket --socket="$sock" -uroot "$@"
}

fail() {
  echo "mariadb.sh: $1" >&2
  [ -f "$errlog" ] && tail -n 20 "$errlog" >&2
  exit 1
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start() {
  if [ ${#sock} -gt 100 ]; then
    fail "the folder path is too long for a socket: $sock"
  fi
  if running && [ -f "$portfile" ]; then
    echo "mysql://shop@127.0.0.1:$(cat "$portfile")/shop_test"
    return
  fi
  if [ ! -d "$data/mysql" ]; then
    rm -rf "$data"
    mariadb-install-db --no-defaults --datadir="$data" --auth-root-authentication-method=normal \
      --skip-test-db "${user_args[@]}" >"$dir/install.log" 2>&1 \
      || { tail -n 20 "$dir/install.log" >&2; fail "mariadb-install-db failed"; }
  fi
  # Ports below Linux's ephemeral range (32768 and up), so that no outgoing connection of this
  # machine holds the one picked. A port taken between the check and the bind is simply
  # replaced by another: the server is started again.
  local port pid started=0 attempt
  for attempt in 1 2 3 4 5; do
    local tries=0
    while :; do
      port=$((20000 + RANDOM % 12000))
      port_in_use "$port" || break
      tries=$((tries + 1))
      [ $tries -lt 50 ] || fail "no free port found"
    done
    : >"$errlog"
    mkdir -p "$dir/tmp"
    nohup mariadbd --no-defaults "${user_args[@]}" --datadir="$data" --socket="$sock" \
      --port="$port" --bind-address=127.0.0.1 --skip-name-resolve --pid-file="$pidfile" \
      --log-error="$errlog" --tmpdir="$dir/tmp" --innodb-buffer-pool-size=64M \
      --innodb-flush-log-at-trx-commit=2 >"$dir/mariadbd.out" 2>&1 </dev/null &
    pid=$!
    for _ in $(seq 1 120); do
      kill -0 "$pid" 2>/dev/null || break
      if mariadb-admin --no-defaults --protocol=socket --socket="$sock" -uroot ping >/dev/null 2>&1; then
        started=1
        break
      fi
      sleep 0.25
    done
    [ $started -eq 1 ] && break
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      fail "mariadbd did not answer within 30 seconds"
    fi
    grep -q "Address already in use" "$errlog" || fail "mariadbd exited during start"
    echo "mariadb.sh: port $port was taken meanwhile; trying another" >&2
  done
  [ $started -eq 1 ] || fail "mariadbd could not bind a port in five tries"
  client -e "CREATE DATABASE IF NOT EXISTS shop_test CHARACTER SET utf8mb4;
             CREATE USER IF NOT EXISTS 'shop'@'127.0.0.1';
             GRANT ALL PRIVILEGES ON shop_test.* TO 'shop'@'127.0.0.1';" >&2 \
    || fail "cannot create the test database and user"
  echo "$port" >"$portfile"
  echo "mysql://shop@127.0.0.1:$port/shop_test"
}

stop() {
  running || return 0
  local pid
  pid=$(cat "$pidfile")
  mariadb-admin --no-defaults --protocol=socket --socket="$sock" -uroot shutdown >&2 2>/dev/null \
    || kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$portfile"; return 0; }
    sleep 0.25
  done
  echo "mariadb.sh: mariadbd ($pid) did not stop" >&2
  exit 1
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
