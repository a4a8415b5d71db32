# Compares the first image of an X window's _NET_WM_ICON (xprop -notype 32c output on stdin)
# with a PNG file: same size, same pixels.
import subprocess
import sys

png = sys.argv[1]
values = [int(v) for v in sys.stdin.read().split("=", 1)[1].replace("\n", " ").split(",") if v.strip()]
raw = subprocess.run(["convert", png, "rgba:-"], capture_output=True, check=True).stdout
width, height = values[0], values[1]
pixels = values[2:2 + width * height]
# Each pixel is one ARGB number.
want = [(raw[i + 3] << 24) | (raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2] for i in range(0, len(raw), 4)]
if (width, height) != (256, 256) or pixels != want:
    differing = sum(1 for a, b in zip(pixels, want) if a != b) + abs(len(pixels) - len(want))
    print("icon %dx%d, %d of %d pixels differ" % (width, height, differing, len(want)), file=sys.stderr)
    sys.exit(1)
