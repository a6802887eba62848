#!/usr/bin/env bash
# Draws the program's artwork with ImageMagick: the banner, the edit icon and the program icon.
set -euo pipefail
cd "$(dirname "$0")"
im=/usr/bin/convert
font=/usr/share/fonts/truetype/liberation/LiberationSerif-BoldItalic.ttf
small=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf

# Banner: 3975 x 1095 twips, 265 x 73 pixels, drawn as a JPEG and kept as the pixels it decodes
# to (red, green and blue bytes, row after row), so that the main menu shows it without an image
# reader, its plugins or a decoder.
"$im" -size 265x73 gradient:'#2b3f73'-'#6f8fce' \
    -fill '#f4ecd8' -draw 'roundrectangle 12,12 52,62 4,4' \
    -stroke '#8a6d3b' -strokewidth 1 -draw 'line 18,24 46,24' -draw 'line 18,32 46,32' \
    -draw 'line 18,40 46,40' -draw 'line 18,48 40,48' -stroke none \
    -fill '#c0392b' -draw 'rectangle 44,12 48,30' \
    -font "$font" -pointsize 30 -fill white -annotate +64+44 'Lumidary' \
    -font "$small" -pointsize 11 -fill '#e8eefb' -annotate +66+60 'личный ежедневник' \
    -quality 92 jpg:- | "$im" jpg:- -depth 8 RGB:banner.rgb

# Edit icon: 21 x 32 pixels, a pencil over a sheet.
"$im" -size 21x32 xc:none \
    -fill white -stroke '#555555' -draw 'rectangle 1,6 15,30' \
    -stroke '#9aa6b2' -draw 'line 4,12 12,12' -draw 'line 4,17 12,17' -draw 'line 4,22 10,22' \
    -stroke none -fill '#f1c40f' -draw 'polygon 17,1 20,4 10,20 7,17' \
    -fill '#e67e22' -draw 'polygon 7,17 10,20 5,22' \
    -fill '#333333' -draw 'polygon 5,22 6,20 7,21' \
    edit.png

# Program icon: a bound diary, drawn on a grid of 64 x 64 and at a whole multiple of it.
# icon SCALE FILE: edges stay on the same pixels, lines keep their middles; at 1 the drawing is the
# one the 64-pixel icon always had.
icon() {
    local s=$1
    # A pixel's middle on the 64 grid, scaled: its middle on the larger one.
    at() { printf '%s' "$(($1 * s))$( ((s > 1)) && printf '.%d' $(((s - 1) * 5)) || true)"; }
    # A rectangle's far edge, scaled: the last pixel of the larger one it covers.
    to() { printf '%s' "$(($1 * s + s - 1))"; }
    "$im" -size $((64 * s))x$((64 * s)) xc:none \
        -fill '#2b3f73' \
        -draw "roundrectangle $((10 * s)),$((4 * s)) $(to 56),$(to 60) $((6 * s)),$((6 * s))" \
        -fill '#f4ecd8' -draw "rectangle $((16 * s)),$((10 * s)) $(to 52),$(to 54)" \
        -stroke '#8a6d3b' -strokewidth $((2 * s)) \
        -draw "line $(at 22),$(at 22) $(at 46),$(at 22)" \
        -draw "line $(at 22),$(at 30) $(at 46),$(at 30)" \
        -draw "line $(at 22),$(at 38) $(at 46),$(at 38)" \
        -draw "line $(at 22),$(at 46) $(at 38),$(at 46)" -stroke none \
        -fill '#c0392b' -draw "rectangle $((42 * s)),$((4 * s)) $(to 48),$(to 24)" \
        "$2"
}
icon 1 lumidary.png
# Its pixels in 8 bits, red, green, blue and alpha bytes row after row: the window's icon, set
# without an image reader as the main menu starts.
"$im" lumidary.png -depth 8 RGBA:lumidary.rgba

# The same icon for the Windows program file, in the sizes Explorer asks for: 256 pixels for its
# large views, drawn at that size, and the smaller ones from the 64-pixel drawing.
icon 4 png:- | "$im" png:- lumidary.png \( lumidary.png -resize 48x48 \) \
    \( lumidary.png -resize 32x32 \) \( lumidary.png -resize 16x16 \) lumidary.ico
