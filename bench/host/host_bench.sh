#!/usr/bin/env bash
# korvena's start and memory against a bare web-view window showing the same page: the bare
# window rendering as korvena does on this display, and with WebKit's defaults.
# Run under a virtual display: xvfb-run -a -s "-screen 0 1280x1024x24" host_bench.sh BUILD_DIR [ROUNDS]
#
# One start differs from the next by up to 100 ms on a machine that runs other work, korvena's and
# the bare window's alike; the medians of five starts each have put korvena anywhere from 0.90 to
# 1.17 times the bare window. So the memory is read in ROUNDS rounds, and the start is timed over
# those and five times as many more rounds that end each program as soon as its page shows. The
# order of the three programs turns by one at every round, so that none is always started first
# or always right after the same other one.
set -euo pipefail
build=$1 rounds=${2:-7}
start_rounds=$((rounds * 5))
root=$(cd "$(dirname "$0")/../.." && pwd)
export GSK_RENDERER=cairo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME"

# launch PROGRAM [PROBE_OPTION]: one start of ours, bare or defaults under the probe.
launch() {
    local probe=("$build/bench/launch_probe" 20 200 "${@:2}" --)
    case $1 in
    ours) "${probe[@]}" "$build/korvena" ;;
    bare) "${probe[@]}" "$build/bench/bare_window" "$root/src" --hw "$hw" ;;
    defaults) "${probe[@]}" "$build/bench/bare_window" "$root/src" ;;
    esac
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
hw=$("$build/bench/render_choice")

programs=(ours bare defaults)
# One unmeasured start of each creates the profile folders and warms the file cache: a
# program's first start in a new profile takes about a second longer.
for program in "${programs[@]}"; do launch "$program" >/dev/null; done

: >"$work/ours" ; : >"$work/bare" ; : >"$work/defaults"
# A start whose page never showed is reported and left out, rather than ending the run.
measure() {
    local line
    if line=$(launch "$@"); then echo "$line" >>"$work/$1"; else echo "not counted: $1 ($line)" >&2; fi
}
# round N [PROBE_OPTION]: each program once, starting from the Nth.
round() {
    local i
    for i in 0 1 2; do measure "${programs[($1 + i) % 3]}" "${@:2}"; done
}
for r in $(seq 1 "$rounds"); do round "$r"; done
for r in $(seq 1 "$start_rounds"); do round "$r" --start-only; done
values() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2"; }
field() { values "$@" | median; }

printf '%-20s %12s %12s %14s\n' "host metric" korvena "bare window" "bare, defaults"
for metric in "window shown (ms):window_ms" "start to page (ms):start_ms" "tree PSS (kB):pss_kb"; do
    printf '%-20s %12s %12s %14s\n' "${metric%%:*}" "$(field "${metric#*:}" "$work/ours")" \
        "$(field "${metric#*:}" "$work/bare")" "$(field "${metric#*:}" "$work/defaults")"
done
echo "(the bare window renders with acceleration $hw, as korvena does here)"
# Every start, so that a median can be told from a run of slow starts.
echo "start to page of each start (ms), the memory rounds first:"
for program in "${programs[@]}"; do
    printf '  %-9s %s\n' "$program" "$(values start_ms "$work/$program" | tr '\n' ' ')"
done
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
