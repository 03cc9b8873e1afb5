#!/usr/bin/env bash
# The one command to run brivo on a fresh machine: installs what is missing,
# builds brivo (Release) when its sources changed, makes the base directory on
# first use and runs `brivo ARGS`.
#   scripts/brivo.sh case add --site 1 --app CN201010123456.7
# The base directory is --base DIR, else $BRIVO_BASE, else ~/.local/share/brivo.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/setup.sh" >&2

build_dir=${BRIVO_BUILD_DIR:-$root/build/rel}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORM_TESTS=OFF -DKORM_BENCH=OFF >&2
fi
# Ninja rebuilds only what is stale; a current build says nothing, a
# failed one stops here (pipefail).
cmake --build "$build_dir" --target brivo -j "${JOBS:-$(nproc)}" 2>&1 |
  awk '!/Re-checking globbed directories|^ninja: no work to do/ { print; fflush() }' >&2
brivo="$build_dir/host/brivo"
[ -x "$brivo" ] || { echo "brivo.sh: the build did not produce $brivo" >&2; exit 1; }

# The base directory the command will use, made on first use.
base=""
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[$i]}" in
    --base) base="${args[$((i + 1))]:-}" ;;
    --base=*) base="${args[$i]#--base=}" ;;
  esac
done
if [ -z "$base" ]; then
  base="${BRIVO_BASE:-${XDG_DATA_HOME:-$HOME/.local/share}/brivo}"
  export BRIVO_BASE="$base"
fi
case "${1:-}" in
  "" | init | --help | -h | help | --version) ;;
  *)
    if [ ! -f "$base/Config/Brivo.xml" ]; then
      "$brivo" init --base "$base" >&2
    fi
    ;;
esac
exec "$brivo" "$@"
