#!/usr/bin/env bash
# Starts or stops a private MariaDB server for the database tests.
#
#   mariadb_server.sh start <dir>   fresh data directory under <dir>, server on
#                                   127.0.0.1 at a free port and a private
#                                   socket, test database and user created
#                                   (who may also make databases korm_*);
#                                   writes <dir>/server.info (key=value lines)
#   mariadb_server.sh stop <dir>    stops that server and removes its data
#   mariadb_server.sh halt <dir>    stops that server and keeps its data
#   mariadb_server.sh resume <dir>  starts a halted server again on its data,
#                                   port and socket
#
# When no server binary is installed, start writes "status=absent" and exits
# 0, and the tests skip with that message.
set -euo pipefail

action=${1:?start or stop}
dir=${2:?directory}
info="$dir/server.info"

find_program() {
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null 2>&1; then command -v "$name"; return 0; fi
    for prefix in /usr/sbin /usr/local/sbin /usr/bin; do
      if [ -x "$prefix/$name" ]; then echo "$prefix/$name"; return 0; fi
    done
  done
  return 1
}

stop_server() {
  local pidfile="$dir/mariadbd.pid"
  if [ -f "$pidfile" ]; then
    local pid
    pid=$(cat "$pidfile")
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
  fi
}

# Runs the server on the data directory at port and socket; true once it
# answers, its PID in $server_pid.
launch_server() {
  local port=$1 socket=$2 admin=$3
  setsid "$server" --no-defaults "${user_args[@]}" --datadir="$dir/data" --tmpdir="$dir/tmp" \
    --socket="$socket" --port="$port" --bind-address=127.0.0.1 --pid-file="$dir/mariadbd.pid" \
    --log-error="$dir/error.log" --skip-name-resolve --skip-log-bin \
    --innodb-buffer-pool-size=32M --innodb-flush-log-at-trx-commit=2 \
    > /dev/null 2>&1 &
  server_pid=$!
  for _ in $(seq 1 600); do
    if ! kill -0 "$server_pid" 2>/dev/null; then return 1; fi
    if "$admin" --no-defaults --socket="$socket" -uroot ping > /dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

user_args=()
if [ "$(id -u)" -eq 0 ]; then user_args=(--user=root); fi

case "$action" in
  stop)
    stop_server
    rm -rf "$dir/data" "$dir/tmp"
    [ -f "$dir/socket.dir" ] && rm -rf "$(cat "$dir/socket.dir")" "$dir/socket.dir"
    rm -f "$info"
    exit 0
    ;;
  halt)
    stop_server
    exit 0
    ;;
  resume)
    server=$(find_program mariadbd mysqld)
    admin=$(find_program mariadb-admin mysqladmin)
    port=$(sed -n 's/^port=//p' "$info")
    socket=$(sed -n 's/^socket=//p' "$info")
    if ! launch_server "$port" "$socket" "$admin"; then
      cat "$dir/error.log" >&2 || true
      exit 1
    fi
    echo "$server_pid" > "$dir/mariadbd.pid"
    exit 0
    ;;
  start) ;;
  *) echo "usage: $0 start|stop|halt|resume <dir>" >&2; exit 2 ;;
esac

mkdir -p "$dir"
stop_server
rm -f "$info"

if ! server=$(find_program mariadbd mysqld); then
  echo "status=absent" > "$info"
  echo "message=no MariaDB server binary (mariadbd or mysqld) is installed" >> "$info"
  echo "MariaDB server binary not found: the MariaDB tests will be skipped"
  exit 0
fi
install_db=$(find_program mariadb-install-db mysql_install_db) || { echo "mariadb-install-db not found" >&2; exit 1; }
client=$(find_program mariadb mysql) || { echo "mariadb client not found" >&2; exit 1; }
admin=$(find_program mariadb-admin mysqladmin) || { echo "mariadb-admin not found" >&2; exit 1; }

rm -rf "$dir/data" "$dir/tmp"
mkdir -p "$dir/data" "$dir/tmp"
"$install_db" --no-defaults --auth-root-authentication-method=normal --datadir="$dir/data" \
  --skip-test-db "${user_args[@]}" > "$dir/install.log" 2>&1 || {
  cat "$dir/install.log" >&2
  exit 1
}

# A socket path must stay short; a deep build tree gets one under /tmp.
socket="$dir/mariadbd.sock"
if [ ${#socket} -gt 100 ]; then
  sockdir=$(mktemp -d /tmp/korm-mariadb.XXXXXX)
  echo "$sockdir" > "$dir/socket.dir"
  socket="$sockdir/mariadbd.sock"
fi

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

started=0
for attempt in 1 2 3 4 5; do
  port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
  port_in_use "$port" && continue
  if launch_server "$port" "$socket" "$admin"; then
    started=1
    break
  fi
  kill -TERM "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  echo "attempt $attempt: the server did not start on port $port" >&2
done
if [ "$started" -ne 1 ]; then
  cat "$dir/error.log" >&2 || true
  exit 1
fi
echo "$server_pid" > "$dir/mariadbd.pid"

password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
"$client" --no-defaults --socket="$socket" -uroot <<SQL
CREATE DATABASE korm_test CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;
CREATE USER 'korm'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON korm_test.* TO 'korm'@'127.0.0.1';
GRANT ALL PRIVILEGES ON \`korm\_%\`.* TO 'korm'@'127.0.0.1';
-- The global read lock a backup takes, for the tests of what it holds back.
GRANT RELOAD ON *.* TO 'korm'@'127.0.0.1';
SQL

{
  echo "status=running"
  echo "host=127.0.0.1"
  echo "port=$port"
  echo "user=korm"
  echo "password=$password"
  echo "database=korm_test"
  echo "socket=$socket"
} > "$info"
echo "MariaDB test server running on 127.0.0.1:$port"
