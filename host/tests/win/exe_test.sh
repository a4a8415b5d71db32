#!/usr/bin/env bash
# The real korvena.exe under Wine on a virtual display, one case after another in one Wine
# prefix of its own (a new prefix takes some seconds to boot, so the cases share it).
#
# Usage (under xvfb-run): exe_test.sh korvena.exe window_probe.exe wine-run.sh work-folder
# Leaves a screenshot of the missing-runtime dialog as work-folder/missing-runtime.png.
set -uo pipefail

exe=$1 probe=$2 wine_run=$3 work=$4
icon_png=$(dirname "$0")/../../icons/128x128@2x.png
prefix=$work/wineprefix
mkdir -p "$work"
export WINEPREFIX=$prefix WINEDEBUG=-all
# The prefix is made on this display, so Wine's desktop belongs to it.
"$wine_run" "$prefix" wineboot --init >/dev/null 2>&1

failures=0
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }

runtime_key='HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
machine_key='HKLM\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
# One start with its standard error stream kept; korvena's arguments follow.
start() { timeout 120 "$wine_run" "$prefix" "$exe" "$@" 2>"$work/stderr.txt"; }
# The user's key in the dialog, as the window system delivers it.
# There is no window manager, so the dialog is given the focus directly.
press() { timeout 60 xdotool search --sync --onlyvisible --name '^Error$' windowfocus --sync key "$1" >/dev/null 2>&1; }
# The status and the fatal report, whose second line is "Failed to setup app: " and $1.
expect_report() {
    [[ $status -eq 101 ]] || fail "status $status, want 101"
    local lines
    mapfile -t lines <"$work/stderr.txt"
    [[ ${#lines[@]} -eq 2 && ${lines[0]} =~ ^"thread 'main' panicked at host/src/lib.cpp:"[0-9]+:[0-9]+:$ &&
       ${lines[1]} == "Failed to setup app: $1" ]] || fail "report: $(cat "$work/stderr.txt")"
}

# Without a runtime: the dialog, read back while it shows, then closed by the user: Return
# presses OK, the close button cancels (Wine's dialog ignores Escape). Arguments change nothing.
for case in "ok:Return" "cancel:close" "arguments:Return:--help:/x:korvena://other"; do
    IFS=: read -r name key args <<<"$case"
    close=
    [[ $key == close ]] && close=close
    IFS=: read -r -a arguments <<<"$args"
    case=$name
    start "${arguments[@]}" &
    runner=$!
    # The probe is a Windows console program: its lines end in CR LF.
    wine "$probe" 60 $close 2>/dev/null | tr -d "\r" >"$work/probe.txt"
    if [[ $name == ok ]]; then
        import -window root "$work/missing-runtime.png"
        # The window's icon as the desktop reads it: the application icon, pixel for pixel.
        xprop -len 1000000 -name korvena -notype 32c _NET_WM_ICON |
            python3 "$(dirname "$0")/icon_matches.py" "$icon_png" || fail "window icon"
    fi
    expected=(
        "dialogs 1"
        "main-windows 1"
        "main-client 800x600"
        "main-menu none"
        "main-resizable yes"
    )
    for line in "${expected[@]}"; do
        grep -Fxq "$line" "$work/probe.txt" || fail "missing '$line' in: $(cat "$work/probe.txt")"
    done
    for text in "Could not find the WebView2 Runtime." \
                "Make sure it is installed or download it from" \
                "https://developer.microsoft.com/en-us/microsoft-edge/webview2/" \
                "You may have it installed on another user account, but it is not available for this one."; do
        grep -Fq "$text" "$work/probe.txt" || fail "dialog text '$text' not found in: $(cat "$work/probe.txt")"
    done
    [[ $key == close ]] || press "$key" || fail "could not press $key in the dialog"
    wait "$runner"
    status=$?
    expect_report "the WebView2 Runtime was not found"
done

# With no standard error stream at all the report goes nowhere and the status stays.
case=no-stderr
timeout 120 "$wine_run" "$prefix" "$exe" 2>&- &
runner=$!
press Return
wait "$runner"
status=$?
[[ $status -eq 101 ]] || fail "status $status, want 101"

# A runtime found by each of the loader's places: no dialog, and a start-up failure that
# says the web view is not there yet.
case=browser-folder
WEBVIEW2_BROWSER_EXECUTABLE_FOLDER='C:\runtime' start
status=$?
expect_report 'the web view on the WebView2 Runtime (in C:\runtime) is not supported yet'

for place in machine user stale; do
    case=registry-$place
    case $place in
        machine) wine reg add "$machine_key" /v pv /d 131.0.2903.70 /f /reg:32 >/dev/null 2>&1 ;;
        user) wine reg add "$runtime_key" /v pv /d 131.0.2903.70 /f >/dev/null 2>&1 ;;
        stale) wine reg add "$runtime_key" /v pv /d 0.0.0.0 /f >/dev/null 2>&1 ;;
    esac
    if [[ $place == stale ]]; then
        # A key an uninstaller left behind is no runtime: the dialog again.
        start &
        runner=$!
        press Return
        wait "$runner"
        status=$?
        expect_report "the WebView2 Runtime was not found"
    else
        start
        status=$?
        expect_report 'the web view on the WebView2 Runtime (version 131.0.2903.70) is not supported yet'
    fi
    wine reg delete "$machine_key" /f /reg:32 >/dev/null 2>&1
    wine reg delete "$runtime_key" /f >/dev/null 2>&1
done

wineserver -k 2>/dev/null
echo "korvena.exe: $failures failure(s)"
[[ $failures -eq 0 ]]
