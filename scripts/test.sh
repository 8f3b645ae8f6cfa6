#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the debug build, then the sanitizer build.
# COURTKIT_PRESETS="debug" (or any list of presets) narrows it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
for preset in ${COURTKIT_PRESETS:-debug asan}; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
