#!/usr/bin/env bash
# At twice the scale the reader would stand partly off a 1280 x 1024 screen: it is moved, not
# resized, to lie inside it, and stays usable. Screens that fit keep their places.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
printf '[10:00:00]\r\nПервая запись\r\n\r\n\r\n' | iconv -f UTF-8 -t CP1251 \
    >"$prefix/date/notes/archive/001. 01.04.2012"
e2e_scale=2
e2e_start QT_SCALE_FACTOR=2

# Laid out at 3345, 2790 twips, 441 x 392 pixels: at scale 2 its right and bottom edges would be
# at 1328 and 1156. The place is checked below.
screen_twips[readnote]="6615 5880"
e2e_go readnote
read -r _ geometry _ <<<"$(e2e_windows)"
[ "$geometry" = "882x784+398+240" ] || e2e_fail "the reader stands at $geometry on a 1280x1024 screen"

# Its items are where they belong in the moved window.
e2e_click_first_day_file
e2e_click 1
e2e_screen Form1
e2e_click 3
e2e_expect_end
