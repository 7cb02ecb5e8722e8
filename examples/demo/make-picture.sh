#!/usr/bin/env bash
# Makes the demo's opening picture, disk1/STARNOTE.PCX: 640 x 480 in the 16
# EGA colours (shown in mode 12h). Needs ImageMagick and netpbm; the
# picture is kept in the tree, so this only runs when it is to change.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The 16 colours, so nothing is dithered.
convert -size 16x1 xc:black \
  -fill '#0000AA' -draw 'point 1,0'  -fill '#00AA00' -draw 'point 2,0'  -fill '#00AAAA' -draw 'point 3,0' \
  -fill '#AA0000' -draw 'point 4,0'  -fill '#AA00AA' -draw 'point 5,0'  -fill '#AA5500' -draw 'point 6,0' \
  -fill '#AAAAAA' -draw 'point 7,0'  -fill '#555555' -draw 'point 8,0'  -fill '#5555FF' -draw 'point 9,0' \
  -fill '#55FF55' -draw 'point 10,0' -fill '#55FFFF' -draw 'point 11,0' -fill '#FF5555' -draw 'point 12,0' \
  -fill '#FF55FF' -draw 'point 13,0' -fill '#FFFF55' -draw 'point 14,0' -fill '#FFFFFF' -draw 'point 15,0' \
  "$work/palette.png"

# A fixed field of stars.
RANDOM=2101
stars=""
for _ in $(seq 1 140); do
  x=$((RANDOM % 640)); y=$((RANDOM % 480))
  stars+="point $x,$y "
done
bright=""
for _ in $(seq 1 25); do
  x=$((RANDOM % 630 + 5)); y=$((RANDOM % 470 + 5))
  bright+="line $((x - 2)),$y $((x + 2)),$y line $x,$((y - 2)) $x,$((y + 2)) "
done

convert -size 640x480 xc:black \
  -fill '#AAAAAA' -draw "$stars" \
  -fill '#55FFFF' -draw "$bright" \
  -fill '#AA5500' -draw 'circle 560,520 560,300' \
  -fill '#FFFF55' -draw 'circle 560,520 560,330' \
  -fill '#0000AA' -draw 'rectangle 0,150 640,290' \
  -fill '#5555FF' -draw 'rectangle 0,150 640,156' -draw 'rectangle 0,284 640,290' \
  -font DejaVu-Sans-Bold -pointsize 60 -fill white -annotate +70+238 'Starfield Notes' \
  -font DejaVu-Sans -pointsize 26 -fill '#55FFFF' -annotate +74+274 'Version 2.1  -  Setup' \
  +dither -remap "$work/palette.png" "$work/picture.ppm"
ppmtopcx -planes=4 "$work/picture.ppm" > "$here/disk1/STARNOTE.PCX"
