#!/usr/bin/env bash
# Uses courtkit as its users do: installs a build (scripts/consumer_test.sh BUILD_DIR, default
# build/debug) and moves the installation elsewhere, runs the installed tool on the sample
# content installed with it, then builds and runs tests/consumer against the installed package
# (find_package) and against the source tree (add_subdirectory).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/debug}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/staging" >/dev/null
mv "$work/staging" "$work/prefix"  # nothing may depend on where it was installed
row=$(env -u COURTKIT_CONTENT "$work/prefix/bin/courtkit" table skin/auto/achievement --tier 10 12)
case $row in
  *'"rid":12'*) echo "consumer: the installed tool reads its installed content" ;;
  *) echo "consumer: the installed tool printed: $row" >&2; exit 1 ;;
esac

for form in package subdirectory; do
  if [ $form = package ]; then
    where=(-DCMAKE_PREFIX_PATH="$work/prefix")
  else
    where=(-DCOURTKIT_SOURCE="$PWD")
  fi
  cmake -S tests/consumer -B "$work/$form" -G Ninja "${where[@]}" >/dev/null
  cmake --build "$work/$form" -j "$(nproc)" >/dev/null
  echo -n "$form: "
  env -u COURTKIT_CONTENT "$work/$form/consumer"
done
