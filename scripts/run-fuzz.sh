#!/usr/bin/env bash
# Builds the fuzz targets with clang and sanitizers in their own folder and runs each for a
# bounded time; each stops by itself. A target that crashes (or breaks one of its checks)
# leaves its input under <build>/artifacts/<target>/ and fails the run: such an input belongs
# in tests/fuzz/corpus-regressions/<target>/, which `make test` replays.
set -eu
build=${1:-build-fuzz}
seconds=${2:-60}
jobs=${3:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)

# clang with its libFuzzer and sanitizer runtimes, besides what every build needs.
bash "$root/scripts/setup-deps.sh" clang-14 libclang-rt-14-dev

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DLUMBREL_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target fuzz_targets -j "$jobs"

export UBSAN_OPTIONS=print_stacktrace=1
failed=()
while read -r target; do
  [ -n "$target" ] || continue
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  log="$build/fuzz-$target.log"
  mkdir -p "$corpus" "$artifacts"
  inputs=("$corpus")
  for d in "$root/tests/fuzz/seeds/$target" "$root/tests/fuzz/corpus-regressions/$target"; do
    [ -d "$d" ] && inputs+=("$d")
  done
  echo "== $target: ${seconds}s"
  if "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="$artifacts/" -print_final_stats=1 \
      "${inputs[@]}" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "   clean after ${runs:-?} runs"
  else
    failed+=("$target")
    tail -n 30 "$log"
    echo "   FAILED: the input is in $artifacts/ (whole log: $log);"
    echo "   once mended, copy it to tests/fuzz/corpus-regressions/$target/"
  fi
done <"$build/fuzz-targets.txt"

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz targets that failed: ${failed[*]}"
  exit 1
fi
echo "Every fuzz target ran clean."
