#!/usr/bin/env bash
# Builds korvena and starts it: bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DKORVENA_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)" --target korvena
exec build/korvena
