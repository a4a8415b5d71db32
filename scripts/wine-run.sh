#!/bin/sh
# Runs a Windows program under Wine in the given prefix (created on first use, which takes
# some seconds) and without Wine's debug chatter. The exit status is the program's.
#
# Usage: scripts/wine-run.sh prefix-folder program.exe [argument...]
set -eu
WINEPREFIX=$1
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
shift
exec wine "$@"
