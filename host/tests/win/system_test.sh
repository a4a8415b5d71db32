#!/usr/bin/env bash
# korvena's Windows backend against the system itself under Wine, in a prefix of its own so
# that what the cases install there reaches no other test.
#
# Usage (under xvfb-run): system_test.sh system_probe.exe bcryptprimitives.dll wine-run.sh work-folder
set -uo pipefail

probe=$1 fake_prng=$2 wine_run=$3 work=$4
prefix=$work/wineprefix
mkdir -p "$work"
export WINEPREFIX=$prefix WINEDEBUG=-all
"$wine_run" "$prefix" wineboot --init >/dev/null 2>&1

failures=0
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }
# The probe is a Windows console program: its lines end in CR LF.
ask() { timeout 60 "$wine_run" "$prefix" "$probe" "$@" 2>&1 | tr -d '\r'; }

# The invoke key comes from ProcessPrng where the system folder has bcryptprimitives.dll: the
# stand-in's pattern shows through. Without it (Wine's own state), the preferred generator of
# BCryptGenRandom gives a fresh key each time.
system32=$prefix/drive_c/windows/system32
for case in "with ProcessPrng" "without ProcessPrng"; do
    if [[ $case == "with ProcessPrng" ]]; then
        cp "$fake_prng" "$system32/bcryptprimitives.dll"
    else
        rm -f "$system32/bcryptprimitives.dll"
    fi
    first=$(ask key) second=$(ask key)
    [[ ${#first} -eq 20 ]] || fail "not a key: '$first'"
    if [[ $case == "with ProcessPrng" ]]; then
        [[ $first == HelloWorldHelloWorld && $second == "$first" ]] ||
            fail "the key did not come from ProcessPrng: '$first', '$second'"
    else
        [[ $first != HelloWorldHelloWorld && $second != "$first" ]] ||
            fail "the fallback gave '$first', then '$second'"
    fi
done

wineserver -k 2>/dev/null
echo "Windows system calls: $failures failure(s)"
[[ $failures -eq 0 ]]
