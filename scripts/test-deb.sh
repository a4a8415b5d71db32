#!/bin/sh
# Builds korvena's Debian package from a configured and built build folder,
# installs it with apt the way a user would, checks what landed on the system
# and that the installed program opens its window under Xvfb, then purges the
# package again. Refuses to run where korvena is already installed, so it
# never replaces someone's own copy.
#
# Usage: scripts/test-deb.sh BUILD-DIR
set -eu

if [ $# -ne 1 ] || [ ! -f "$1/CPackConfig.cmake" ]; then
    echo "usage: scripts/test-deb.sh BUILD-DIR  (a build folder that includes cmake/packaging.cmake)" >&2
    exit 2
fi
build=$(CDPATH='' cd -- "$1" && pwd)

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo

"$(dirname -- "$0")/need-packages.sh" test-deb dpkg-shlibdeps:dpkg-dev xvfb-run:xvfb xdotool:xdotool \
    desktop-file-validate:desktop-file-utils appstreamcli:appstream

if dpkg-query -W -f='${Status}' korvena 2>/dev/null | grep -q 'install ok installed'; then
    echo "test-deb: korvena is already installed here; remove it first" >&2
    exit 2
fi

work=$(mktemp -d)
installed=no
cleanup() {
    if [ "$installed" = yes ]; then
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 purge -y -qq korvena >/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

faults=0
fault() { echo "test-deb: $*" >&2; faults=$((faults + 1)); }

# --- build and install ---------------------------------------------------------------------
cmake --build "$build" --target korvena
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log") || {
    cat "$work/cpack.log" >&2
    exit 1
}
deb=$(find "$work/package" -maxdepth 1 -name 'korvena_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "test-deb: cpack made no korvena_*.deb" >&2; exit 1; }
echo "test-deb: built $(basename "$deb")"

# apt resolves the dependencies dpkg-shlibdeps wrote, as on a user's machine.
installed=yes
$sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$deb" >"$work/apt.log" 2>&1 || {
    cat "$work/apt.log" >&2
    exit 1
}

# --- what the package put on the system ----------------------------------------------------
app_id=org.tessnoriel.korvena
expected="/usr/bin/korvena
/usr/share/applications/$app_id.desktop
/usr/share/doc/korvena/copyright
/usr/share/icons/hicolor/128x128/apps/$app_id.png
/usr/share/icons/hicolor/256x256/apps/$app_id.png
/usr/share/icons/hicolor/32x32/apps/$app_id.png
/usr/share/metainfo/$app_id.metainfo.xml"

for path in $expected; do
    [ -f "$path" ] || fault "missing $path"
done
[ -x /usr/bin/korvena ] || fault "/usr/bin/korvena is not executable"

printf '%s\n' "$expected" >"$work/want"
dpkg -L korvena | while read -r p; do [ -d "$p" ] || echo "$p"; done | LC_ALL=C sort >"$work/got"
diff -u "$work/want" "$work/got" >&2 || fault "the package's files differ from the list above"

version=$(dpkg-query -W -f='${Version}' korvena)
[ "$version" = 0.1.0 ] || fault "installed version $version, want 0.1.0"

unresolved=$(ldd /usr/bin/korvena | grep 'not found' || true)
[ -z "$unresolved" ] || fault "libraries not found after install: $unresolved"

desktop-file-validate "/usr/share/applications/$app_id.desktop" || fault "installed desktop entry invalid"
appstreamcli validate --no-net "/usr/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
    fault "installed metainfo invalid"

# --- the installed program opens its window ------------------------------------------------
# A generous bound on waiting for the window, not a measure of start-up time.
cat >"$work/window.sh" <<'EOF'
#!/bin/sh
GSK_RENDERER=cairo /usr/bin/korvena &
echo $! >"$1/app.pid"
timeout 120 xdotool search --sync --onlyvisible --name '^korvena$' >"$1/window.txt"
status=$?
kill "$(cat "$1/app.pid")" 2>/dev/null
wait
exit $status
EOF
if xvfb-run -a -s "-screen 0 1280x1024x24" sh "$work/window.sh" "$work" >"$work/window.log" 2>&1 &&
    [ -s "$work/window.txt" ]; then
    echo "test-deb: /usr/bin/korvena opened its window"
else
    cat "$work/window.log" >&2
    fault "/usr/bin/korvena showed no window titled korvena"
fi

if [ "$faults" -ne 0 ]; then
    echo "test-deb: $faults fault(s)" >&2
    exit 1
fi
echo "test-deb: package installs, carries its files and starts; purging it again"
