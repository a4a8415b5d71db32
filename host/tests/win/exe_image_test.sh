#!/bin/sh
# korvena.exe as a file: a program of the GUI subsystem (no console window) that needs no
# DLL beside it, only the system's own.
#
# Usage: exe_image_test.sh korvena.exe
set -eu
exe=$1
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
failures=0

echo "$headers" | grep -Eq '^Subsystem[[:space:]]+00000002' || {
    echo "FAIL: not a GUI-subsystem program: $(echo "$headers" | grep '^Subsystem')"
    failures=1
}

# DLLs that every supported Windows has in its system folder (version.dll reads the runtime's
# version record; shcore.dll, the monitors' scale, since Windows 8.1; korvena needs Windows 10
# for its per-monitor scaling anyway).
system_dlls='advapi32.dll bcrypt.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll shcore.dll shell32.dll user32.dll version.dll'
for dll in $(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    case " $system_dlls " in
        *" $dll "*) ;;
        *) echo "FAIL: imports $dll, which is not a system DLL"; failures=1 ;;
    esac
done
[ "$failures" -eq 0 ] && echo "korvena.exe: GUI subsystem, system DLLs only"
exit "$failures"
