#!/usr/bin/env bash
# korvena's start and memory against a bare web-view window showing the same page: the bare
# window rendering as korvena does on this display, and with WebKit's defaults.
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
hw=$("$build/bench/render_choice")

# One unmeasured start of each creates the profile folders and warms the file cache.
probe "$build/korvena" >/dev/null
probe "$build/bench/bare_window" "$root/src" --hw "$hw" >/dev/null
probe "$build/bench/bare_window" "$root/src" >/dev/null

: >"$work/ours" ; : >"$work/bare" ; : >"$work/defaults"
# A start whose page never showed is reported and left out, rather than ending the run.
measure() {
    local out=$1 line
    shift
    if line=$(probe "$@"); then echo "$line" >>"$out"; else echo "not counted: $* ($line)" >&2; fi
}
for _ in $(seq 1 "$rounds"); do
    measure "$work/ours" "$build/korvena"
    measure "$work/bare" "$build/bench/bare_window" "$root/src" --hw "$hw"
    measure "$work/defaults" "$build/bench/bare_window" "$root/src"
done
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2" | median; }

printf '%-20s %12s %12s %14s\n' "host metric" korvena "bare window" "bare, defaults"
for metric in "window shown (ms):window_ms" "start to page (ms):start_ms" "tree PSS (kB):pss_kb"; do
    printf '%-20s %12s %12s %14s\n' "${metric%%:*}" "$(field "${metric#*:}" "$work/ours")" \
        "$(field "${metric#*:}" "$work/bare")" "$(field "${metric#*:}" "$work/defaults")"
done
echo "(the bare window renders with acceleration $hw, as korvena does here)"
# ratio = naive / ours, as for every other metric; korvena over the bare window is its inverse.
ratio() {
    local ours bare
    ours=$(field "$2" "$work/ours") bare=$(field "$2" "$work/$3")
    awk -v n="$1" -v o="$ours" -v b="$bare" 'BEGIN {printf "%s ours=%s naive=%s ratio=%.3f\n", n, o, b, b / o}'
}
ratio host_start_ratio start_ms bare
ratio host_window_ratio window_ms bare
ratio host_start_defaults_ratio start_ms defaults
ratio host_rss_ratio pss_kb bare
