#!/usr/bin/env bash
# The Windows installer, built by scripts/build-msi.sh from the real korvena.exe: its tables as
# msiinfo reads them, then, under Wine in a prefix of its own, a silent install, the installed
# program's start, an upgrade, refused downgrades and a silent removal.
#
# Usage (under xvfb-run): msi_test.sh build-folder work-folder
# Prints the installer's size and the time each install, upgrade and removal took.
set -uo pipefail

build=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
build_msi=$here/../../../scripts/build-msi.sh
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

failures=0
fail() { echo "FAIL [$case]: $*"; failures=$((failures + 1)); }

upgrade_code='{504BEF5E-CF79-4C42-A67B-E057434E78AA}'
first=$work/korvena-0.1.0.msi newer=$work/korvena-0.1.1.msi rebuilt=$work/korvena-0.1.1-rebuilt.msi
case=build
"$build_msi" "$build" "$first" >/dev/null &&
    "$build_msi" --version 0.1.1 "$build" "$newer" >/dev/null &&
    "$build_msi" --version 0.1.1 "$build" "$rebuilt" >/dev/null || {
    echo "FAIL: scripts/build-msi.sh"
    exit 1
}
# The program as the installer carries it: this build's code, without its debugging data.
msiextract -C "$work/extracted" "$first" >/dev/null
shipped=$work/extracted/korvena/korvena.exe
code_of() { x86_64-w64-mingw32-objcopy -O binary --only-section=.text "$1" /dev/stdout | sha256sum; }
[[ $(code_of "$shipped") == "$(code_of "$build/korvena.exe")" ]] || fail "the installer carries another program"
echo "installer: $(stat -c %s "$first") bytes (korvena.exe $(stat -c %s "$shipped") bytes without debugging data)"

# The tables that matter, as "table: row" with the row's columns joined by tabs.
case=tables
row_of() { msiinfo export "$1" "$2" | tr -d '\r' | grep -Fxq "$3"; }
tab=$'\t'
for msi in "$first" "$newer"; do
    version=$(basename "$msi" .msi)
    version=${version#korvena-}
    rows=(
        "Property:ProductName${tab}korvena"
        "Property:ProductVersion${tab}$version"
        "Property:Manufacturer${tab}tessnoriel"
        "Property:UpgradeCode${tab}$upgrade_code"
        "Property:ALLUSERS${tab}1"
        "Property:ARPPRODUCTICON${tab}korvena.ico"
        "Directory:INSTALLDIR${tab}ProgramFiles64Folder${tab}korvena"
        "File:korvena.exe${tab}Program${tab}korvena.exe${tab}$(stat -c %s "$shipped")${tab}${tab}${tab}512${tab}1"
        "Shortcut:StartMenuShortcut${tab}ProgramMenuFolder${tab}korvena${tab}Program${tab}[#korvena.exe]${tab}${tab}Draw kaleidoscope rosettes with every stroke${tab}${tab}korvena.ico${tab}${tab}${tab}INSTALLDIR${tab}${tab}${tab}${tab}"
        "Upgrade:$upgrade_code${tab}0.0.0${tab}$version${tab}${tab}256${tab}${tab}OLDER_VERSION_FOUND"
        "Upgrade:$upgrade_code${tab}$version${tab}${tab}${tab}258${tab}${tab}SAME_OR_NEWER_VERSION_FOUND"
        "LaunchCondition:NOT SAME_OR_NEWER_VERSION_FOUND${tab}This version of korvena or a newer one is already installed. To install this one, first remove korvena from the installed programs."
    )
    for entry in "${rows[@]}"; do
        row_of "$msi" "${entry%%:*}" "${entry#*:}" || fail "$version: no row '${entry#*:}' in ${entry%%:*}: $(msiinfo export "$msi" "${entry%%:*}")"
    done
    # A 64-bit package, so that the program lands in the 64-bit Program Files.
    msiinfo suminfo "$msi" | grep -Fxq "Template: x64;1033" || fail "$version: $(msiinfo suminfo "$msi" | grep Template)"
done
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
[[ $(product_code "$first") != "$(product_code "$newer")" ]] || fail "two builds share a product code"

# Wine in a prefix of its own, made on this display. Wine's menu builder would copy every
# Start-menu shortcut into the desktop's menus of the user running the test: it stays off.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
wineboot --init >/dev/null 2>&1
# One server for all the steps; each would otherwise start its own.
wineserver -p >/dev/null 2>&1
drive=$WINEPREFIX/drive_c
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# msiexec with its status and the seconds it took; a refusal is status 1603, of which Wine
# passes the low byte on.
msiexec_timed() {
    local started
    started=$(date +%s%N)
    wine msiexec "$@" /qn </dev/null >/dev/null 2>&1
    status=$?
    elapsed=$((($(date +%s%N) - started) / 1000000))
}
# One line per installed-programs entry of korvena: "key|name|version|publisher".
entries() {
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s </dev/null 2>/dev/null | tr -d '\r' |
        awk '/^HKEY/ { key = $0; sub(/.*\\/, "", key) }
             $1 == "DisplayName" { name[key] = $3 } $1 == "DisplayVersion" { version[key] = $3 }
             $1 == "Publisher" { publisher[key] = $3 }
             END { for (k in name) if (name[k] == "korvena") print k "|" name[k] "|" version[k] "|" publisher[k] }'
}
# Every file and folder of korvena in the prefix, the Installer's icon cache included.
korvena_files() { (cd "$drive" && find . -iname '*korvena*' | sort); }
shortcut_name='Microsoft/Windows/Start Menu/Programs/korvena.lnk'
program="$drive/Program Files/korvena/korvena.exe"

# Each installed state: one entry with this version, one program file, one shortcut to it.
expect_installed() {
    local version=$1 listed
    listed=$(entries)
    [[ $(wc -l <<<"$listed") -eq 1 && $listed == *"|korvena|$version|tessnoriel" ]] ||
        fail "installed programs: '$listed', want one korvena $version by tessnoriel"
    code=${listed%%|*}
    cmp -s "$program" "$shipped" || fail "the program file is not at C:\\Program Files\\korvena\\korvena.exe"
    [[ $(cd "$drive" && find . -iname korvena.exe | wc -l) -eq 1 ]] || fail "program files: $(korvena_files)"
    # Windows puts a per-machine product's shortcut into the shared Start menu, Wine into the
    # installing user's: either is the Start menu.
    mapfile -t shortcuts < <(cd "$drive" && find . -name korvena.lnk)
    if [[ ${#shortcuts[@]} -ne 1 || ${shortcuts[0]} != *"/$shortcut_name" ]]; then
        fail "shortcuts: ${shortcuts[*]}"
    else
        local link=$drive/${shortcuts[0]} icon="C:\\windows\\Installer\\$code\\korvena.ico"
        strings "$link" | grep -Fxq 'C:\Program Files\korvena\korvena.exe' || fail "shortcut target: $(strings "$link")"
        strings -e l "$link" | grep -Fq "$icon" || fail "shortcut icon: $(strings -e l "$link")"
        [[ -f $drive/windows/Installer/$code/korvena.ico ]] || fail "no icon at $icon"
    fi
    # The list of installed programs shows the product's icon.
    wine reg query 'HKLM\Software\Classes\Installer\Products' /s </dev/null 2>/dev/null | tr -d '\r' |
        grep -Fq "ProductIcon    REG_SZ    C:\\windows\\Installer\\$code\\korvena.ico" || fail "no product icon"
}

case=install
msiexec_timed /i "$(windows_path "$first")"
echo "install: ${elapsed} ms"
if [[ $status -eq 0 ]]; then expect_installed 0.1.0; else fail "status $status"; fi

# The installed program reports the MSI as its installer and starts: without a web-view
# runtime to the dialog that says so, which the user closes with OK.
case=start
kind=$(x86_64-w64-mingw32-objcopy -O binary --only-section=.kvkind "$program" /dev/stdout | tr -d '\0')
[[ $kind == MSI ]] || fail "installer kind '$kind'"
wine "C:\\Program Files\\korvena\\korvena.exe" 2>"$work/stderr.txt" &
runner=$!
timeout 60 xdotool search --sync --onlyvisible --name '^Error$' windowfocus --sync key Return >/dev/null 2>&1 ||
    fail "no dialog"
wait "$runner"
status=$?
[[ $status -eq 101 ]] || fail "status $status, want 101"
grep -Fxq "Failed to setup app: the WebView2 Runtime was not found" "$work/stderr.txt" ||
    fail "report: $(cat "$work/stderr.txt")"

case=upgrade
msiexec_timed /i "$(windows_path "$newer")"
echo "upgrade: ${elapsed} ms"
if [[ $status -eq 0 ]]; then expect_installed 0.1.1; else fail "status $status"; fi

# Over 0.1.1 neither an older version nor another build of 0.1.1 installs; 0.1.1 stays.
for refused in "older:$first" "same version:$rebuilt"; do
    case=${refused%%:*}
    msiexec_timed /i "$(windows_path "${refused#*:}")"
    [[ $status -eq $((1603 % 256)) ]] || fail "status $status, want 1603"
    expect_installed 0.1.1
done

# Removed as the installed-programs list removes it: by its product code.
case=remove
msiexec_timed /x "$code"
echo "remove: ${elapsed} ms"
[[ $status -eq 0 ]] || fail "status $status"
[[ -z $(entries) ]] || fail "installed programs: $(entries)"
[[ -z $(korvena_files) ]] || fail "left behind: $(korvena_files)"
wine reg query 'HKLM\Software\Classes\Installer\Products' /s </dev/null 2>/dev/null | grep -q korvena &&
    fail "the installer still knows korvena"

wineserver -k 2>/dev/null
echo "korvena's installer: $failures failure(s)"
[[ $failures -eq 0 ]]
