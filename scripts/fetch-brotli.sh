#!/bin/sh
# Fetches Brotli's own sources for the Windows build, which has no packaged Brotli: Debian's
# source package `brotli`, through a private deb-src list so that the machine's apt setup is
# left alone, then the upstream tarball checked against the hash pinned here and unpacked.
#
# Usage: scripts/fetch-brotli.sh destination-folder
#   Leaves the sources in destination-folder/brotli-1.0.9; does nothing when they are there.
set -eu

version=1.0.9
tarball=brotli_${version}.orig.tar.gz
sha256=f9e8d81d0405ba66d181529af42a3354f838c939095ff99930da6aa9cdf6fe46
archive=http://deb.debian.org/debian
suite=bookworm

dest=$1
[ -f "$dest/brotli-$version/c/dec/decode.c" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/get"
echo "deb-src $archive $suite main" >"$work/sources.list"
set -- -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o Debug::NoLocking=1 \
    -o APT::Sandbox::User=root -qq
apt-get "$@" update
# apt checks the tarball against the archive's signed index; the pinned hash makes sure that
# it is also the very release this build was made with.
(cd "$work/get" && apt-get "$@" source --download-only brotli >/dev/null)
if ! echo "$sha256  $work/get/$tarball" | sha256sum --check --quiet; then
    echo "fetch-brotli: $tarball does not have the pinned hash" >&2
    exit 1
fi
mkdir -p "$dest"
tar -xzf "$work/get/$tarball" -C "$dest"
echo "fetch-brotli: Brotli $version unpacked in $dest/brotli-$version"
