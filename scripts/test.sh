#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the debug build, then the sanitizer build, then
# the consumer test (scripts/consumer_test.sh: the installed package and add_subdirectory, on the
# debug build). COURTKIT_PRESETS="debug" (or any list of presets) narrows it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
presets=${COURTKIT_PRESETS:-debug asan}
for preset in $presets; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
case " $presets " in
  *" debug "*)
    echo "== consumer"
    bash scripts/consumer_test.sh build/debug
    ;;
esac
