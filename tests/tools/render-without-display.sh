#!/usr/bin/env bash
# lumivane-cli render paints off-screen, so it works on a machine without any display:
# run it under Wine with DISPLAY unset and check that it wrote the main window's picture.
#   tests/tools/render-without-display.sh WINE_RUN PREFIX CLI OUT_FOLDER
set -euo pipefail
wine_run=$1 prefix=$2 cli=$3 out_folder=$4
mkdir -p "$out_folder"
out="$out_folder/mainWnd-without-display.png"
rm -f "$out"
# Wine names the Linux path Z:\...
env -u DISPLAY -u WAYLAND_DISPLAY "$wine_run" --prefix "$prefix" "$cli" render --skin mainWnd.xml \
  --out "Z:${out//\//\\}"
python3 - "$out" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG written"
width, height = struct.unpack(">II", data[16:24])
assert (width, height) == (600, 400), "the main window is 600x400, the picture %dx%d" % (width, height)
print("rendered %dx%d without a display" % (width, height))
PY
