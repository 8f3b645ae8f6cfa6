#!/usr/bin/env bash
# Sets up, builds the release tool and runs it on the bundled content.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target courtkit_cli
ck=build/release/src/cli/courtkit
set -x
"$ck" state sc --stats
"$ck" state cs --stats
