#!/bin/bash
# Compares Tessora's PNG of a desktop-like picture with scrot's screenshot of the same picture.
# The picture becomes the root window's background of a private Xvfb, scrot captures the screen
# (its file must hold exactly the picture's pixels), save_picture writes the same picture.
#   bench/png_size_vs_scrot.sh [build dir] [WIDTHxHEIGHT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
size=${2:-1920x1080}
work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT

source "$here/../scripts/xsession.sh"
/usr/bin/python3 "$here/make_desktop_picture.py" "$work/picture.png" --size "$size"
start_x_session "${size}x24"
# display sets the background and then exits non-zero when it cannot keep a window: ignore that.
/usr/bin/display -window root "$work/picture.png" 2>/dev/null || true
scrot -o "$work/scrot.png"
/usr/bin/python3 - "$work/picture.png" "$work/scrot.png" <<'PY'
import sys
from PIL import Image
a, b = (Image.open(p).convert("RGB").tobytes() for p in sys.argv[1:])
if a != b:
    sys.exit("scrot's screenshot does not hold the picture's pixels")
PY
"$build/bench/save_picture" "$work/picture.png" "$work/" 0 tessora >/dev/null
ours=$(stat -c %s "$work/tessora.png")
theirs=$(stat -c %s "$work/scrot.png")
echo "picture $size: tessora $ours bytes, scrot $theirs bytes, ratio $(/usr/bin/python3 -c "print(f'{$ours/$theirs:.3f}')")"
