#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs every
# input of the committed corpus through its target once:
#   bash scripts/fuzz-replay.sh [BUILD_DIR]
# A crash, a sanitizer report or a broken rule in any input ends it with a failure status.
# Needs clang-16 and libclang-rt-16-dev (scripts/setup.sh --test installs them).
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}

command -v clang++-16 >/dev/null || { echo "fuzz-replay: clang++-16 is missing" >&2; exit 1; }
CC=clang-16 CXX=clang++-16 cmake -S host/fuzz -B "$build" >/dev/null || exit 1
cmake --build "$build" -j2 || exit 1

failed=0
for corpus in host/fuzz/corpus/*/; do
    target=$(basename "$corpus")
    mapfile -t inputs < <(find "$corpus" -type f | sort)
    echo "=== $target: ${#inputs[@]} inputs"
    if ! "$build/${target}_fuzz" "${inputs[@]}" >"$build/$target.replay.log" 2>&1; then
        tail -n 40 "$build/$target.replay.log"
        echo "=== $target FAILED"
        failed=1
    fi
done
exit $failed
