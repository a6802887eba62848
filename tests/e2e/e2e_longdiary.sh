#!/usr/bin/env bash
# A diary of 1,003 days in the reader: the list keeps the order in which the days were started
# past day 999, and the keys walk it in that order.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
archive=$prefix/date/notes/archive
for day in $(seq 1 1003); do
    printf -v name '%03d. %02d.%02d.2012' "$day" $((day % 28 + 1)) $((day % 12 + 1))
    { cp1251 "день $day"; printf '\r\n'; } >"$archive/$name"
done
e2e_start
e2e_go readnote

box_text=
viewer_shows() {
    e2e_click Text1
    e2e_read_box
    [ "$box_text" = "$1" ]
}
# The list opens on the newest days: a click on the top name in view, then Home, shows day 1.
# Reading the viewer takes the focus, so a click on day 1, now at the top, gives it back.
back_to_list() {
    e2e_click_first_day_file
    xdotool key --clearmodifiers Home
    wait_for 5 "Home to show day 1 (the viewer shows '$box_text')" viewer_shows "день 1"
    e2e_click_first_day_file
}

back_to_list
xdotool key --clearmodifiers End
wait_for 5 "End to show day 1003 (the viewer shows '$box_text')" viewer_shows "день 1003"

back_to_list
xdotool key --clearmodifiers --delay 5 --repeat 99 Down
wait_for 5 "day 100 after 99 steps down (the viewer shows '$box_text')" viewer_shows "день 100"
back_to_list
xdotool key --clearmodifiers --delay 5 --repeat 100 Down
wait_for 5 "day 101 after day 100 (the viewer shows '$box_text')" viewer_shows "день 101"

e2e_click 1
e2e_screen Form1
e2e_click 3
e2e_expect_end
