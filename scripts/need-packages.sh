#!/bin/sh
# Installs the Debian packages whose commands are missing, so each check script can run on
# its own on a fresh machine:
#   scripts/need-packages.sh WHO COMMAND:PACKAGE...
set -eu
who=$1
shift
missing=
for pair in "$@"; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || missing="$missing ${pair#*:}"
done
[ -z "$missing" ] && exit 0
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "$who: installing$missing" >&2
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
# shellcheck disable=SC2086 # one word per package
$sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing
