#!/bin/sh
# Validates the Linux desktop integration sources: the desktop entry with
# desktop-file-validate, the AppStream metadata with appstreamcli (offline:
# the screenshot lives on the web and is not fetched), and that the pieces
# agree with each other and with the project's version. Exits non-zero on
# the first validator failure or on any disagreement.
#
# Usage: scripts/check-packaging.sh
set -eu

root=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
app_id=org.tessnoriel.korvena
desktop="$root/host/linux/$app_id.desktop"
metainfo="$root/host/linux/$app_id.metainfo.xml"

"$(dirname -- "$0")/need-packages.sh" check-packaging desktop-file-validate:desktop-file-utils appstreamcli:appstream python3:python3

# desktop-file-validate prints hints without failing; treat any output as a fault.
report=$(desktop-file-validate "$desktop" 2>&1) || { echo "$report" >&2; exit 1; }
if [ -n "$report" ]; then
    echo "$report" >&2
    exit 1
fi
echo "check-packaging: desktop entry valid"

appstreamcli validate --no-net --strict "$metainfo"

python3 - "$root" "$app_id" "$desktop" "$metainfo" <<'PY'
import configparser, re, struct, sys
import xml.etree.ElementTree as ET

root, app_id, desktop_path, metainfo_path = sys.argv[1:]
faults = []

def expect(what, got, want):
    if got != want:
        faults.append("%s: got %r, want %r" % (what, got, want))

entry = configparser.ConfigParser(interpolation=None)
entry.optionxform = str
entry.read(desktop_path, encoding="utf-8")
d = entry["Desktop Entry"]
expect("desktop Name", d.get("Name"), "korvena")
expect("desktop Exec", d.get("Exec"), "korvena")
expect("desktop Icon", d.get("Icon"), app_id)
expect("desktop Terminal", d.get("Terminal"), "false")
expect("desktop Categories include Graphics", "Graphics" in d.get("Categories", "").split(";"), True)

meta = ET.parse(metainfo_path).getroot()
expect("metainfo type", meta.get("type"), "desktop-application")
expect("metainfo id", meta.findtext("id"), app_id)
expect("metainfo name", meta.findtext("name"), "korvena")
expect("metainfo project licence", meta.findtext("project_license"), "MIT")
expect("metainfo launchable", meta.findtext("launchable"), app_id + ".desktop")
expect("metainfo binary", meta.findtext("provides/binary"), d.get("Exec"))
expect("metainfo has a screenshot", meta.find("screenshots/screenshot/image") is not None, True)

with open(root + "/CMakeLists.txt", encoding="utf-8") as f:
    m = re.search(r"project\(\s*korvena\s+VERSION\s+([0-9.]+)", f.read())
project_version = m.group(1) if m else None
releases = [r.get("version") for r in meta.findall("releases/release")]
expect("newest metainfo release is the project version", releases[:1], [project_version])

# Each hicolor size is installed from one file; it must really be that size.
for size, name in ((32, "32x32.png"), (128, "128x128.png"), (256, "128x128@2x.png")):
    with open(root + "/host/icons/" + name, "rb") as f:
        head = f.read(26)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        faults.append(name + " is not a PNG")
        continue
    w, h, depth, colour = struct.unpack(">IIBB", head[16:26])
    expect(name + " size", (w, h), (size, size))
    expect(name + " is 8-bit RGBA", (depth, colour), (8, 6))

for fault in faults:
    print("check-packaging: " + fault, file=sys.stderr)
if faults:
    sys.exit(1)
print("check-packaging: desktop entry, metainfo, icons and version agree")
PY
