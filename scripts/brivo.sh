#!/usr/bin/env bash
# The one command to run brivo on a fresh machine: installs what is missing,
# builds brivo and tarnex (Release) when their sources changed, makes the
# base directory on first use and runs `brivo ARGS`.
#   scripts/brivo.sh case add --site 1 --app CN201010123456.7
# The base directory is --base DIR, else $BRIVO_BASE, else
# ${XDG_DATA_HOME:-~/.local/share}/brivo (brivo itself takes the same).
# The build's output goes to build/rel/build.log; it is shown only when the
# build fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# Says nothing unless a package is missing.
bash "$root/scripts/setup.sh" >&2

build_dir=${BRIVO_BUILD_DIR:-$root/build/rel}
log="$build_dir/build.log"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
mkdir -p "$build_dir"
if [ ! -f "$build_dir/build.ninja" ] || [ ! -x "$build_dir/host/brivo" ] || [ ! -x "$build_dir/updater/tarnex" ]; then
  echo "brivo.sh: building brivo and tarnex in $build_dir (the first build takes" \
    "10 to 30 minutes; its output goes to $log)..." >&2
fi
# Ninja rebuilds only what is stale; a current build takes a moment.
if ! {
  { [ -f "$build_dir/build.ninja" ] ||
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORM_TESTS=OFF -DKORM_BENCH=OFF; } &&
    cmake --build "$build_dir" --target brivo tarnex -j "${JOBS:-$(nproc)}"
} >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "brivo.sh: the build failed; its whole output is in $log" >&2
  exit 1
fi
brivo="$build_dir/host/brivo"
[ -x "$brivo" ] || { echo "brivo.sh: the build did not produce $brivo (see $log)" >&2; exit 1; }

# The base directory the command will use, made on first use.
base=""
lang=()  # the first use speaks the language the command asks for
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[$i]}" in
    --base) base="${args[$((i + 1))]:-}" ;;
    --base=*) base="${args[$i]#--base=}" ;;
    --lang) lang=(--lang "${args[$((i + 1))]:-}") ;;
    --lang=*) lang=("${args[$i]}") ;;
  esac
done
if [ -z "$base" ]; then
  data="${XDG_DATA_HOME:-}"
  [[ "$data" == /* ]] || data="$HOME/.local/share"  # a relative one is ignored, as brivo does
  base="${BRIVO_BASE:-$data/brivo}"
  export BRIVO_BASE="$base"
fi
# Only a command line that brivo would run on a base directory makes one:
# brivo --check-args says so without reading or making anything. Anything
# else (init, --help, a mistyped command, option or value) goes to brivo as
# it is, which refuses a mistake before anything is made.
if [ ! -f "$base/Config/Brivo.xml" ] && "$brivo" --check-args "$@" </dev/null >/dev/null 2>&1; then
  echo "brivo.sh: first use: making the base directory $base" >&2
  "$brivo" init --base "$base" "${lang[@]}" >&2
fi
exec "$brivo" "$@"
