#!/usr/bin/env bash
# Sets up, builds the release tool and runs it on the bundled content.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target courtkit_cli
ck=build/release/src/cli/courtkit
export COURTKIT_CONTENT="$PWD/content"  # the tool in the build tree has no installed content
show() { echo "\$ courtkit $*" | sed "s#$PWD/##"; "$ck" "$@"; echo; }
show state sc --stats
show state cs --stats
show table skin/auto/achievement --tier 10 12
show table skin/check/auto2/pve --id bigPve 200
# A short captured stream of replies (a decoder test seed, less its one-byte chunking header).
tail -c +2 fuzz/corpus/gen/replies_02 > build/release/sample_stream.bin
show decode build/release/sample_stream.bin --chunk 7
show layout stu/chat/library --indent 0 | cut -c1-400
