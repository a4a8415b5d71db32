#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing korvena need.
#   scripts/setup.sh          what building and running the program needs
#   scripts/setup.sh --test   also the browser, virtual display and tools the tests drive
set -euo pipefail

build_packages=(
  build-essential cmake pkg-config
  libgtk-4-dev libwebkitgtk-6.0-dev libbrotli-dev libpng-dev nlohmann-json3-dev
  libglib2.0-dev-bin libepoxy-dev
)
test_packages=(
  googletest libgtest-dev clang-16 libclang-rt-16-dev clang-format clang-tidy-16
  xvfb xauth xdotool x11-utils libx11-dev libxtst-dev libxdamage-dev imagemagick python3
  openbox xfwm4 dbus-daemon at-spi2-core
  chromium
  dpkg-dev desktop-file-utils appstream binutils-mingw-w64-x86-64 icoutils cpp
  g++-mingw-w64-x86-64-posix wine wine64 wixl msitools
)

packages=("${build_packages[@]}")
if [[ "${1:-}" == "--test" ]]; then
  packages+=("${test_packages[@]}")
  # The page's tests run on Node.js; machines that come with it keep their own.
  command -v npm >/dev/null || packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
