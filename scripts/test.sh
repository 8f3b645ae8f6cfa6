#!/usr/bin/env bash
# Sets up, builds and runs the test suite: the debug build, then the address sanitizer build,
# then the concurrency tests (named *Concurrency*) under the thread sanitizer; the `tsan` test
# preset picks those tests. Then the release build: its tests, and one short pass of each
# benchmark (bench/<name>.cpp); a benchmark that fails or reports an error fails the run. Then
# the fuzz build (clang): each fuzz target (fuzz/<name>_fuzz.cpp) runs briefly over its corpus
# (fuzz/corpus/<name>/), and a crash fails the run. Then the consumer test
# (scripts/consumer_test.sh: the installed package and add_subdirectory, on the debug build).
# COURTKIT_PRESETS="debug" (or any list of presets) narrows it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
presets=${COURTKIT_PRESETS:-debug asan tsan release fuzz}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One short pass of every benchmark program; its output is shown and kept in build/release/.
run_benchmarks() {
  for src in bench/*.cpp; do
    local name args
    name=$(basename "$src" .cpp)
    local log=build/release/bench/$name.log
    args=(--benchmark_min_time=0.01 --benchmark_repetitions=1)
    # The tool's benchmark makes its inputs at full size unless told to make small ones.
    [ "$name" = cli_decode ] && args+=(--short)
    echo "== bench $name"
    if ! build/release/bench/"$name" "${args[@]}" 2>&1 |
      tee "$log"; then
      echo "bench $name: failed" >&2
      return 1
    fi
    if grep -q "ERROR OCCURRED" "$log"; then
      echo "bench $name: a benchmark reported an error" >&2
      return 1
    fi
  done
}

# Each fuzz target over its corpus for a few seconds. New inputs go to a scratch folder, not
# into the committed corpus; a crashing input is kept in build/fuzz/.
run_fuzz_targets() {
  for src in fuzz/*_fuzz.cpp; do
    local target corpus log
    target=$(basename "$src" .cpp)
    corpus=fuzz/corpus/${target%_fuzz}
    log=build/fuzz/$target.log
    echo "== fuzz $target"
    if [ ! -d "$corpus" ]; then
      echo "fuzz $target: no corpus in $corpus" >&2
      return 1
    fi
    mkdir -p "$work/$target"
    if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 build/fuzz/fuzz/"$target" \
      -max_total_time=15 -artifact_prefix=build/fuzz/ "$work/$target" "$corpus" >"$log" 2>&1; then
      tail -n 40 "$log" >&2
      echo "fuzz $target: failed (the whole output is in $log)" >&2
      return 1
    fi
    grep "^Done " "$log"
  done
}

for preset in $presets; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  case $preset in
    fuzz) run_fuzz_targets ;;  # the fuzz build has no tests
    release)
      ctest --preset "$preset" -j "$jobs"
      run_benchmarks
      ;;
    *) ctest --preset "$preset" -j "$jobs" ;;
  esac
done
case " $presets " in
  *" debug "*)
    echo "== consumer"
    bash scripts/consumer_test.sh build/debug
    ;;
esac
