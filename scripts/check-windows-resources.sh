#!/bin/sh
# Compiles the Windows resource script with mingw-w64's windres, links it into
# a bare PE file and reads every resource back with wrestool, so a mistake in
# the icon, the version record or the manifest shows up on Linux, before any
# Windows build. Exits non-zero and names each mismatch.
#
# Usage: scripts/check-windows-resources.sh [resource-folder]
#        scripts/check-windows-resources.sh --exe korvena.exe
#   resource-folder defaults to host/windows; the window icon it must carry is
#   always host/icons/128x128@2x.png. With --exe, the resources of a built
#   korvena.exe are read back instead.
set -eu

root=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
built_exe=
if [ "${1:-}" = --exe ]; then
    built_exe=$2
    set --
fi
rcdir=$(CDPATH='' cd -- "${1:-$root/host/windows}" && pwd)
window_icon="$root/host/icons/128x128@2x.png"

"$(dirname -- "$0")/need-packages.sh" check-windows-resources x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 wrestool:icoutils \
    cpp:cpp python3:python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

if [ -n "$built_exe" ]; then
    exe=$built_exe
else
    # windres would call the mingw-w64 gcc only to preprocess; the script uses no
    # platform headers, so the host's cpp does the same job.
    (cd "$rcdir" && x86_64-w64-mingw32-windres --preprocessor=cpp \
        -i korvena.rc -O coff -o "$work/resources.o")

    # wrestool reads linked images only, so give the resources a one-instruction
    # program to live in.
    printf '\t.text\n\t.globl start\nstart:\n\tret\n' >"$work/start.s"
    x86_64-w64-mingw32-as -o "$work/start.o" "$work/start.s"
    x86_64-w64-mingw32-ld --subsystem windows -e start -o "$work/korvena.exe" \
        "$work/start.o" "$work/resources.o"
    exe="$work/korvena.exe"
fi
wrestool --list "$exe" >"$work/list.txt"
wrestool --extract --raw --type=3 --name=1 "$exe" >"$work/icon.bin"
wrestool --extract --raw --type=14 --name=32512 "$exe" >"$work/group.bin"
wrestool --extract --raw --type=16 --name=1 "$exe" >"$work/version.bin"
wrestool --extract --raw --type=24 --name=1 "$exe" >"$work/manifest.xml"

python3 - "$work" "$window_icon" <<'PY'
import re, struct, sys
import xml.etree.ElementTree as ET

work, window_icon = sys.argv[1], sys.argv[2]
faults = []

def expect(what, got, want):
    if got != want:
        faults.append("%s: got %r, want %r" % (what, got, want))

def read(name):
    with open("%s/%s" % (work, name), "rb") as f:
        return f.read()

EN_US = 1033

# Exactly these resources, nothing more.
listed = set()
for line in read("list.txt").decode().splitlines():
    m = re.match(r"--type=(\d+) --name=(\d+) --language=(\d+)", line)
    if not m:
        faults.append("unexpected resource listing: " + line)
        continue
    listed.add(tuple(int(g) for g in m.groups()))
expect("resources (type, id, language)", sorted(listed),
       sorted({(3, 1, EN_US), (14, 32512, EN_US), (16, 1, EN_US), (24, 1, EN_US)}))

# Icon image 1 is the window icon's PNG, byte for byte, 256 x 256 RGBA at 8 bits.
icon = read("icon.bin")
with open(window_icon, "rb") as f:
    png = f.read()
expect("icon image 1 equals %s" % window_icon, icon == png, True)
expect("icon PNG signature", icon[:8], b"\x89PNG\r\n\x1a\n")
if len(icon) >= 33 and icon[12:16] == b"IHDR":
    width, height, depth, colour = struct.unpack(">IIBB", icon[16:26])
    expect("icon size", (width, height), (256, 256))
    expect("icon bit depth", depth, 8)
    expect("icon colour type (6 = RGBA)", colour, 6)
else:
    faults.append("icon has no IHDR chunk")

# Group 32512: one entry pointing at image 1.
group = read("group.bin")
if len(group) == 20:
    reserved, kind, count = struct.unpack("<HHH", group[:6])
    w, h, colours, res2, planes, bits, size, image_id = struct.unpack("<BBBBHHIH", group[6:])
    expect("group header (reserved, type, count)", (reserved, kind, count), (0, 1, 1))
    expect("group entry (width, height, colours, reserved)", (w, h, colours, res2), (0, 0, 0, 0))
    expect("group entry (planes, bits per pixel)", (planes, bits), (1, 32))
    expect("group entry byte count", size, len(icon))
    expect("group entry image id", image_id, 1)
else:
    faults.append("icon group is %d bytes, want 20 (one entry)" % len(group))

# The version record, walked as the nested blocks it is made of.
def block(data, at):
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    if kind == 1:  # text: the length counts UTF-16 units
        raw = data[value_at:value_at + 2 * value_length]
        value = raw.decode("utf-16-le").split("\0")[0]
        value_end = value_at + 2 * value_length
    else:
        value = data[value_at:value_at + value_length]
        value_end = value_at + value_length
    children = []
    child = (value_end + 3) & ~3
    while child < end:
        node = block(data, child)
        children.append(node)
        child = (child + node["length"] + 3) & ~3
    return {"key": key, "kind": kind, "value": value, "children": children, "length": length}

version = read("version.bin")
try:
    root = block(version, 0)
except (struct.error, UnicodeDecodeError) as e:
    faults.append("version record does not parse: %s" % e)
    root = None

if root:
    expect("version root key", root["key"], "VS_VERSION_INFO")
    fixed = root["value"]
    if len(fixed) == 52:
        (signature, struct_version, file_ms, file_ls, product_ms, product_ls, flags_mask,
         flags, os_, file_type, subtype, date_ms, date_ls) = struct.unpack("<13I", fixed)
        expect("fixed part signature", hex(signature), hex(0xFEEF04BD))
        expect("file version", (file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF), (0, 1, 0, 0))
        expect("product version", (product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF), (0, 1, 0, 0))
        expect("flags mask", hex(flags_mask), hex(0x3F))
        expect("flags", flags, 0)
        expect("file OS (VOS_NT_WINDOWS32)", hex(os_), hex(0x40004))
        expect("file type (VFT_APP)", file_type, 1)
        expect("file subtype", subtype, 0)
        expect("file date", (date_ms, date_ls), (0, 0))
    else:
        faults.append("fixed part is %d bytes, want 52" % len(fixed))

    top = [c["key"] for c in root["children"]]
    expect("version blocks", top, ["StringFileInfo", "VarFileInfo"])
    for child in root["children"]:
        if child["key"] == "StringFileInfo":
            tables = [t["key"] for t in child["children"]]
            expect("string tables", tables, ["000004b0"])
            if tables == ["000004b0"]:
                strings = [(s["key"], s["value"]) for s in child["children"][0]["children"]]
                expect("version strings", strings, [
                    ("CompanyName", "tessnoriel"),
                    ("FileDescription", "korvena"),
                    ("FileVersion", "0.1.0"),
                    ("ProductName", "korvena"),
                    ("ProductVersion", "0.1.0"),
                ])
                for s in child["children"][0]["children"]:
                    expect("kind of %s (1 = text)" % s["key"], s["kind"], 1)
        elif child["key"] == "VarFileInfo":
            values = [(v["key"], v["value"]) for v in child["children"]]
            expect("translations (language, code page)", values,
                   [("Translation", struct.pack("<HH", 0x0000, 0x04B0))])

# The manifest: one Common-Controls dependency and nothing else.
ASM = "{urn:schemas-microsoft-com:asm.v1}"
try:
    manifest = ET.fromstring(read("manifest.xml"))
except ET.ParseError as e:
    faults.append("manifest does not parse: %s" % e)
    manifest = None
if manifest is not None:
    expect("manifest root", (manifest.tag, manifest.attrib), (ASM + "assembly", {"manifestVersion": "1.0"}))
    expect("manifest elements", [e.tag for e in manifest.iter()],
           [ASM + t for t in ("assembly", "dependency", "dependentAssembly", "assemblyIdentity")])
    identity = manifest.find("%sdependency/%sdependentAssembly/%sassemblyIdentity" % (ASM, ASM, ASM))
    expect("common controls identity", identity.attrib if identity is not None else None, {
        "type": "win32",
        "name": "Microsoft.Windows.Common-Controls",
        "version": "6.0.0.0",
        "processorArchitecture": "*",
        "publicKeyToken": "6595b64144ccf1df",
        "language": "*",
    })

for fault in faults:
    print("check-windows-resources: " + fault, file=sys.stderr)
if faults:
    sys.exit(1)
print("check-windows-resources: icon, icon group, version record and manifest match")
PY
