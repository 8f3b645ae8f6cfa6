#!/usr/bin/env bash
# Sets up, builds and runs the test suite: the debug build, then the address sanitizer build,
# then the concurrency tests (named *Concurrency*) under the thread sanitizer; the `tsan` test
# preset picks those tests. COURTKIT_PRESETS="debug" (or any list of presets) narrows it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
for preset in ${COURTKIT_PRESETS:-debug asan tsan}; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
