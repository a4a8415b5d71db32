#!/usr/bin/env bash
# Every benchmark in one go: bash bench/run.sh [ROUNDS]
# Builds korvena and the host benchmark programs in build-bench/, times the
# drawing page against its naive reference in Chromium, then korvena's start
# and memory against a bare web-view window under a virtual display, then the
# drawing in korvena's own window against a floor page in the same window.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
bash scripts/setup.sh --test
[[ -d node_modules/playwright-core ]] || npm ci --no-audit --no-fund
cmake -S . -B build-bench -DKORVENA_BUILD_TESTS=OFF -DKORVENA_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target korvena bare_window render_choice launch_probe window_bench >/dev/null
node bench/page_bench.mjs --rounds "$rounds"
xvfb-run -a -s "-screen 0 1280x1024x24" bench/host/host_bench.sh "$PWD/build-bench" "$rounds"
bench/host/window_bench.sh "$PWD/build-bench" "$rounds"
