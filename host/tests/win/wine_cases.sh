# Sourced by the tests that run Windows programs under Wine, case after case, in one prefix of
# their own: a new prefix takes some seconds to boot, so the cases share it, and what they
# install there reaches no other test. Needs $work (the test's folder) and $wine_run.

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

# Ends the prefix's programs and reports; the test's status.
finish() {
    wineserver -k 2>/dev/null
    echo "$1: $failures failure(s)"
    [[ $failures -eq 0 ]]
}
