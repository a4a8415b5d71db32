#!/bin/sh
# Draws korvena's icon and renders every size the build and the packages use.
#
# The artwork is made the way the program itself draws: a handful of strokes,
# each sampled as a pointer would report it, repeated in 12 sectors around the
# centre and once more mirrored across the horizontal line through the centre.
# The vector source goes to host/icons/icon.svg; the rendered files beside it
# are committed, so building the program never needs these renderers.
#
# Usage: scripts/make-icons.sh        (run from anywhere inside the repository)
set -eu

root=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
out="$root/host/icons"

"$(dirname -- "$0")/need-packages.sh" make-icons rsvg-convert:librsvg2-bin png2icns:icnsutils icotool:icoutils python3:python3

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

python3 - "$out/icon.svg" <<'PY'
import math, sys

SECTORS = 12
CENTRE = 128.0

def stroke(fn, samples):
    """Pointer samples along one gesture, as (x, y) offsets from the centre."""
    return [fn(i / (samples - 1)) for i in range(samples)]

def polar(r, deg):
    a = math.radians(deg)
    return (r * math.cos(a), r * math.sin(a))

# One sector's gestures. Angles are in degrees, 0 pointing right; the
# symmetry fills in the rest, so each gesture only has to look good once.
petal = stroke(lambda t: polar(20 + 78 * math.sin(math.pi * t), -9 + 18 * t), 40)
loop = stroke(lambda t: (
    polar(52, 15)[0] + 11 * math.cos(2 * math.pi * t + math.pi),
    polar(52, 15)[1] + 11 * math.sin(2 * math.pi * t + math.pi)), 36)
wave = stroke(lambda t: polar(78 + 5 * math.sin(2 * math.pi * t), 30 * t), 24)
spark = stroke(lambda t: polar(104 + 8 * t, 15), 4)
core = stroke(lambda t: polar(12 + 6 * math.sin(math.pi * t), 30 * t), 10)

def copies(points):
    """Every copy the drawing engine makes of one gesture: each sector's
    rotation, and that rotation mirrored across the horizontal axis."""
    for k in range(SECTORS):
        a = 2 * math.pi * k / SECTORS
        c, s = math.cos(a), math.sin(a)
        turned = [(x * c - y * s, x * s + y * c) for x, y in points]
        yield turned
        yield [(x, -y) for x, y in turned]

def path_data(points):
    parts = []
    for copy in copies(points):
        xy = ["%.2f %.2f" % (CENTRE + x, CENTRE + y) for x, y in copy]
        parts.append("M" + "L".join(xy))
    return "".join(parts)

# Colour, width and glow for each gesture, back to front.
layers = [
    ("#8b5cf6", 4.2, petal),
    ("#22d3ee", 3.6, wave),
    ("#f472b6", 3.4, loop),
    ("#facc15", 4.0, spark),
    ("#f0fdfa", 3.0, core),
]

svg = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
       '<title>korvena</title>',
       '<defs>',
       '<radialGradient id="ground" cx="50%" cy="45%" r="65%">',
       '<stop offset="0" stop-color="#1f2937"/><stop offset="1" stop-color="#0b1020"/>',
       '</radialGradient>',
       # The glow is the stroke itself, blurred and laid under the sharp line.
       '<filter id="glow" x="-20%" y="-20%" width="140%" height="140%">',
       '<feGaussianBlur in="SourceGraphic" stdDeviation="3.2" result="soft"/>',
       '<feMerge><feMergeNode in="soft"/><feMergeNode in="soft"/><feMergeNode in="SourceGraphic"/></feMerge>',
       '</filter>',
       '</defs>',
       '<rect x="8" y="8" width="240" height="240" rx="54" fill="url(#ground)"/>',
       '<g fill="none" stroke-linecap="round" stroke-linejoin="round" filter="url(#glow)">']
for colour, width, points in layers:
    svg.append('<path stroke="%s" stroke-width="%.1f" d="%s"/>' % (colour, width, path_data(points)))
svg += ['</g>', '</svg>', '']

with open(sys.argv[1], "w") as f:
    f.write("\n".join(svg))
PY

render() { # size, destination
    rsvg-convert --width "$1" --height "$1" --format png --output "$2" "$out/icon.svg"
}

render 32 "$out/32x32.png"
render 128 "$out/128x128.png"
render 256 "$out/128x128@2x.png"

for size in 16 32 48 128 256 512; do
    render "$size" "$work/$size.png"
done

# The macOS bundle icon takes its usual sizes; 512 keeps it sharp on dense screens.
png2icns "$out/icon.icns" "$work/16.png" "$work/32.png" "$work/48.png" \
    "$work/128.png" "$work/256.png" "$work/512.png" >/dev/null

# Small sizes as bitmaps for old readers, 256 as a PNG the way Windows stores it.
icotool --create --output="$out/icon.ico" \
    "$work/16.png" "$work/32.png" "$work/48.png" --raw="$work/256.png"

# The Windows executable carries exactly one icon image: the 256 px PNG,
# byte for byte the window icon, so its icon group has a single entry.
mkdir -p "$root/host/windows"
icotool --create --output="$root/host/windows/korvena.ico" --raw="$out/128x128@2x.png"

echo "make-icons: wrote icon.svg, 32x32.png, 128x128.png, 128x128@2x.png, icon.icns, icon.ico in host/icons and korvena.ico in host/windows"
