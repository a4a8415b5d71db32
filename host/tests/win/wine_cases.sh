# Sourced by the tests that run Windows programs under Wine, case after case, in one prefix of
# their own: a new prefix takes some seconds to boot, so the cases share it, and what they
# install there reaches no other test. Needs $work (the test's folder) and $wine_run, and $probe
# (window_probe.exe) for the dialogs.

prefix=$work/wineprefix
mkdir -p "$work"
export WINEPREFIX=$prefix WINEDEBUG=-all
# The prefix is made on this display, so Wine's desktop belongs to it. Its set-up goes on in
# the background after wineboot returns (the shell's classes among it: revealing an item fails
# with "class not registered" until then), so wait for all of it.
"$wine_run" "$prefix" wineboot --init >/dev/null 2>&1
wineserver -w

failures=0
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }

# Waits for korvena's dialogs titled "Error" and reads them with the rest of its windows into
# $work/probe.txt; with "close", then closes them as the title bar's close button does. The
# probe is a Windows console program: its lines end in CR LF.
read_dialog() { wine "$probe" 60 "$@" 2>/dev/null | tr -d "\r" >"$work/probe.txt"; }

# The user's key in the dialog, as the window system delivers it.
# There is no window manager, so the dialog is given the focus directly.
press() { timeout 60 xdotool search --sync --onlyvisible --name '^Error$' windowfocus --sync key "$1" >/dev/null 2>&1; }

# The status and the fatal report, whose second line is "Failed to setup app: " and $1; other
# lines before the report (one for each try) are the caller's to check.
expect_report() {
    [[ $status -eq 101 ]] || fail "status $status, want 101"
    local lines
    mapfile -t lines <"$work/stderr.txt"
    local count=${#lines[@]}
    [[ $count -ge 2 && ${lines[count - 2]} =~ ^"thread 'main' panicked at host/src/startup/lib.cpp:"[0-9]+:[0-9]+:$ &&
       ${lines[count - 1]} == "Failed to setup app: $1" ]] || fail "report: $(cat "$work/stderr.txt")"
}

# Ends the prefix's programs and reports; the test's status.
finish() {
    wineserver -k 2>/dev/null
    echo "$1: $failures failure(s)"
    [[ $failures -eq 0 ]]
}
