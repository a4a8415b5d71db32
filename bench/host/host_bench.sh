#!/usr/bin/env bash
# korvena's start and memory against a bare web-view window showing the same page.
# Run under a virtual display: xvfb-run -a -s "-screen 0 1280x1024x24" host_bench.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$1 rounds=${2:-7}
root=$(cd "$(dirname "$0")/../.." && pwd)
export GSK_RENDERER=cairo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME"

probe() { "$build/bench/launch_probe" 20 200 -- "$@"; }
median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

# One unmeasured start of each creates the profile folders and warms the file cache.
probe "$build/korvena" >/dev/null
probe "$build/bench/bare_window" "$root/src" >/dev/null

: >"$work/ours" ; : >"$work/bare"
# A start whose page never showed is reported and left out, rather than ending the run.
measure() {
    local out=$1 line
    shift
    if line=$(probe "$@"); then echo "$line" >>"$out"; else echo "not counted: $* ($line)" >&2; fi
}
for _ in $(seq 1 "$rounds"); do
    measure "$work/ours" "$build/korvena"
    measure "$work/bare" "$build/bench/bare_window" "$root/src"
done
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2" | median; }
ours_ms=$(field start_ms "$work/ours") bare_ms=$(field start_ms "$work/bare")
ours_kb=$(field pss_kb "$work/ours") bare_kb=$(field pss_kb "$work/bare")

printf '%-18s %12s %12s\n' "host metric" korvena "bare window"
printf '%-18s %12s %12s\n' "start to page (ms)" "$ours_ms" "$bare_ms"
printf '%-18s %12s %12s\n' "tree PSS (kB)" "$ours_kb" "$bare_kb"
# ratio = naive / ours, as for every other metric; korvena over the bare window is its inverse.
awk -v o="$ours_ms" -v n="$bare_ms" 'BEGIN {printf "host_start_ratio ours=%s naive=%s ratio=%.3f\n", o, n, n / o}'
awk -v o="$ours_kb" -v n="$bare_kb" 'BEGIN {printf "host_rss_ratio ours=%s naive=%s ratio=%.3f\n", o, n, n / o}'
