#!/usr/bin/env bash
# Builds the Windows installer from the Windows build's korvena.exe with Debian's wixl
# (package wixl; `scripts/setup.sh --test` installs it with the mingw-w64 tools):
#
#   scripts/build-msi.sh [--version X.Y.Z] [build-folder] [output.msi]
#
# The build folder is build-win by default, the version the project's, and the installer
# lands beside korvena.exe as korvena-<version>-x64.msi. It prints the installer's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

version=
if [[ ${1:-} == --version ]]; then
    version=$2
    shift 2
fi
build=${1:-build-win}
exe=$build/korvena.exe
[[ -f $exe ]] || { echo "build-msi: $exe not found: build the Windows program first (README)" >&2; exit 1; }
if [[ -z $version ]]; then
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
fi
# Windows Installer compares three numbers; a fourth would be ignored on upgrade.
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "build-msi: version '$version' is not X.Y.Z" >&2; exit 1; }
output=$(realpath "${2:-$build/korvena-$version-x64.msi}")

# The program goes in without its debugging data, as in the Debian package. wixl finds the
# files it packs only by paths relative to the working folder.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# The stripped file keeps the link's time stamp rather than taking the clock's, so that one
# build always packs the same bytes.
pe_header=$(od -An -tu4 -j60 -N4 "$exe")
SOURCE_DATE_EPOCH=$(od -An -tu4 -j$((pe_header + 8)) -N4 "$exe") \
    x86_64-w64-mingw32-strip -o "$stage/korvena.exe" "$exe"
cp "$root/host/windows/korvena.ico" "$stage/"
(cd "$stage" && wixl --arch x64 -D Version="$version" -D Exe=korvena.exe -D Icon=korvena.ico \
     -o "$output" "$root/host/windows/korvena.wxs")
echo "$output"
