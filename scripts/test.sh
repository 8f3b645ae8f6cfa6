#!/usr/bin/env bash
# Sets up, builds and runs the test suite: the debug build, then the address sanitizer build,
# then the concurrency tests (named *Concurrency*) under the thread sanitizer; the `tsan` test
# preset picks those tests. Then the consumer test (scripts/consumer_test.sh: the installed
# package and add_subdirectory, on the debug build). COURTKIT_PRESETS="debug" (or any list of
# presets) narrows it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
presets=${COURTKIT_PRESETS:-debug asan tsan}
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
