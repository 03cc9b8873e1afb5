#!/usr/bin/env bash
# Starts or stops a private X server (Xvfb) for the desktop tests.
#
#   xvfb_server.sh start <dir>   starts Xvfb on a free display, no TCP, and
#                                writes the display name (":N") to <dir>/display
#   xvfb_server.sh stop <dir>    stops it
#
# When Xvfb is not installed, start fails (scripts/setup.sh installs it), and
# so do the tests that need a display.
set -euo pipefail

action=${1:?start or stop}
dir=${2:?directory}

stop_server() {
  if [ -f "$dir/xvfb.pid" ]; then
    local pid
    pid=$(cat "$dir/xvfb.pid")
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$dir/xvfb.pid"
  fi
  rm -f "$dir/display" "$dir/display.fd"
}

case "$action" in
  stop) stop_server; exit 0 ;;
  start) ;;
  *) echo "usage: $0 start|stop <dir>" >&2; exit 2 ;;
esac

mkdir -p "$dir"
stop_server
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb not found: run scripts/setup.sh" >&2
  exit 1
fi

# Xvfb picks a free display and writes its number to descriptor 3.
setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 \
  </dev/null >"$dir/xvfb.log" 2>&1 3>"$dir/display.fd" &
echo $! > "$dir/xvfb.pid"
for _ in $(seq 1 200); do
  [ -s "$dir/display.fd" ] && break
  sleep 0.05
done
if [ ! -s "$dir/display.fd" ]; then
  cat "$dir/xvfb.log" >&2
  stop_server
  exit 1
fi
echo ":$(tr -dc '0-9' < "$dir/display.fd")" > "$dir/display"
echo "Xvfb on $(cat "$dir/display")"
