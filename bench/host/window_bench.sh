#!/usr/bin/env bash
# korvena's own window against the floor page in the same window, at 800 × 600 and at
# 1920 × 1080 on a 3840 × 2160 screen with GDK_SCALE=2, each on a virtual display of its own.
#   window_bench.sh BUILD_DIR [ROUNDS] [window_bench options...]
set -euo pipefail
build=$1 rounds=${2:-5}
shift $(( $# < 2 ? $# : 2 ))
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME"
node "$root/bench/pages.mjs" "$work/pages"
echo "window benchmark, load: $(uptime | sed 's/.*load average: //')" >&2
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/window_bench" "$work/pages" "$rounds" --size 800x600 "$@"
GDK_SCALE=2 xvfb-run -a -s "-screen 0 3840x2160x24" "$build/bench/window_bench" "$work/pages" "$rounds" --size 1920x1080 "$@"
echo "window benchmark done, load: $(uptime | sed 's/.*load average: //')" >&2
