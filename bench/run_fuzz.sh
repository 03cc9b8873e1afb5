#!/usr/bin/env bash
# Builds every libFuzzer target (bench/fuzz_*.cpp) with clang and the
# sanitizers in build/fuzz and runs each for a while. Fails when a target
# does not build or when one finds a crash, a leak or a sanitizer report.
#
#   bench/run_fuzz.sh [seconds per target]      (default 30)
#
# Each target keeps its corpus in build/fuzz/corpus/<target>; findings are
# written to build/fuzz/artifacts/<target>/. A target with a file
# bench/<target>.seeds (globs below the source root, one a line) starts
# from those files too.
set -euo pipefail

seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds per target]" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"

targets=()
for src in "$root"/bench/fuzz_*.cpp; do
  [ -e "$src" ] || continue
  targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $root/bench" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORM_FUZZ=ON -DKORM_TESTS=OFF -DKORM_BENCH=OFF -DKORM_SANITIZE=ON >/dev/null
cmake --build "$build" -j3 --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  if [ -f "$root/bench/$target.seeds" ]; then
    seeds=("$build/seeds/$target")
    rm -rf "${seeds[0]}" && mkdir -p "${seeds[0]}"
    while read -r pattern; do
      case "$pattern" in ''|'#'*) continue ;; esac
      for file in "$root"/$pattern; do
        if [ -f "$file" ]; then cp "$file" "${seeds[0]}/$(echo "${file#"$root"/}" | tr / _)"; fi
      done
    done <"$root/bench/$target.seeds"
  fi
  echo "== $target: ${seconds}s"
  if ! "$build/bench/$target" -max_total_time="$seconds" -timeout=25 \
      -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus" "${seeds[@]}" \
      >"$build/$target.log" 2>&1; then
    failed+=("$target")
    tail -n 40 "$build/$target.log" >&2
  else
    grep -E '^stat::number_of_executed_units' "$build/$target.log" || true
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (logs and inputs under $build)" >&2
  exit 1
fi
echo "all fuzz targets ran clean: ${targets[*]}"
