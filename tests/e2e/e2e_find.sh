#!/usr/bin/env bash
# Finding a text in the reader as a user does: Ctrl+F, the text typed into the find box, Enter,
# then F3 toward older days and round again; and a text the diary does not hold.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
archive=$prefix/date/notes/archive
{ cp1251 "Тверь весной"; printf '\r\n'; } >"$archive/001. 01.04.2012"
{ cp1251 "Москва"; printf '\r\n'; } >"$archive/002. 02.04.2012"
{ cp1251 $'Дорога.\nПриехали в ТВЕРЬ.'; printf '\r\n'; } >"$archive/003. 03.04.2012"
e2e_start
e2e_go readnote
e2e_snapshot >"$work/before"

# find TEXT: Ctrl+F, the text typed into the find box, Enter.
find_text() {
    xdotool key --clearmodifiers ctrl+f
    wait_for 10 "the find box" e2e_box_shown
    e2e_type "$1"
    xdotool key --clearmodifiers Return
}
box_text=
copied=
# The viewer has the focus, so Ctrl+C copies the match it selected.
selected_is() {
    printf '' | xclip -selection clipboard
    xdotool key --clearmodifiers ctrl+c
    copied=$(xclip -selection clipboard -o 2>/dev/null || true)
    [ "$copied" = "$1" ]
}
# found DAY-TEXT MATCH: the viewer shows the day file with the match selected.
found() {
    wait_for 10 "the match '$2' selected (the viewer selects '$copied')" selected_is "$2"
    e2e_read_box
    [ "$box_text" = "$1" ] || e2e_fail "the viewer shows '$box_text', not '$1'"
}

e2e_click Text1
find_text "тверь"
found $'Дорога.\nПриехали в ТВЕРЬ.' "ТВЕРЬ"
xdotool key --clearmodifiers F3
found "Тверь весной" "Тверь"
xdotool key --clearmodifiers F3
found $'Дорога.\nПриехали в ТВЕРЬ.' "ТВЕРЬ"

find_text "Псков"
e2e_expect_message_box
e2e_read_box
[ "$box_text" = $'Дорога.\nПриехали в ТВЕРЬ.' ] || e2e_fail "no match changed the viewer: '$box_text'"

e2e_snapshot >"$work/after"
cmp -s "$work/before" "$work/after" || e2e_fail "finding wrote into the program folder"
e2e_click 1
e2e_screen Form1
e2e_click 3
e2e_expect_end
