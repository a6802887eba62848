#!/usr/bin/env bash
# The whole diary from the keyboard alone, the pointer resting in a corner: the main menu, the
# password, the reader, the editor and its save, back, the notepad and its save, and the exit.
# The item the keyboard chose looks inverse; the bytes on disk are the ones typed.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
day=$prefix/date/notes/archive/"001. 01.02.2020"
printf '[10:00:00]\r\nold\r\n\r\n\r\n' >"$day"
note=$prefix/date/notes/note
e2e_point_away
e2e_start

key() {
    xdotool key --clearmodifiers "$@"
}

# No label looks chosen as the menu opens; Tab chooses the top one, Down the ones below it in
# their places (indexes 0, 1, 4 from the top).
e2e_screen Form1
e2e_expect_items 5 FFFFFF FFFFFF FFFFFF FFFFFF FFFFFF
key Tab
e2e_expect_items 5 000000 FFFFFF FFFFFF FFFFFF FFFFFF
key Down
e2e_expect_items 5 FFFFFF 000000 FFFFFF FFFFFF FFFFFF
key Return

# The password box has the focus; Enter in it confirms nothing, the first label does.
e2e_screen PassForm
xdotool type --clearmodifiers -- "$e2e_password"
key Return Tab
e2e_expect_items 2 000000 FFFFFF
e2e_screen PassForm
key space

# The list has the focus: the first Down chooses the day, Tab Tab reaches the edit icon.
e2e_screen readnote
key Down
key Tab Tab Return
e2e_screen EditNote
key ctrl+End
e2e_type "new"
key ctrl+s
e2e_screen readnote
printf '[10:00:00]\r\nold\r\n\r\nnew\r\n' >"$work/day"
e2e_expect_bytes "$day" "$work/day"

# Back to the menu by the reader's second label: list, viewer, icon, then the labels.
key Tab Tab Tab
e2e_expect_items 2 000000 FFFFFF
key Down
e2e_expect_items 2 FFFFFF 000000
key space

# "Блокнот" is the third label from the top.
e2e_screen Form1
key Tab Tab Tab
e2e_expect_items 5 FFFFFF FFFFFF FFFFFF FFFFFF 000000
key Return
e2e_screen lumidary
text=$'Список: хлеб,\nмолоко'
e2e_type "$text"
e2e_read_box
[ "$box_text" = "$text" ] || e2e_fail "the notepad holds '$box_text', not what was typed"
key ctrl+End ctrl+s
cp1251 "$text" >"$work/note"
printf '\r\n' >>"$work/note"
wait_for 5 "the note to be saved" test -s "$note"
e2e_expect_bytes "$note" "$work/note"
e2e_screen lumidary

# Tab leaves the box for the labels; "Вернуться." is the third.
key Tab Down Down
e2e_expect_items 3 FFFFFF FFFFFF 000000
key Return

# Shift+Tab from the fresh menu chooses the bottom label, "Выйти".
e2e_screen Form1
key shift+Tab
e2e_expect_items 5 FFFFFF FFFFFF FFFFFF 000000 FFFFFF
key Return
e2e_expect_end
e2e_expect_bytes "$day" "$work/day"
e2e_expect_bytes "$note" "$work/note"
[ "$(xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | paste -sd ' ')" = "1270 1010" ] \
    || e2e_fail "the pointer moved"
