#!/usr/bin/env bash
# The road of one diary entry as a user walks it: the add screen's greeting and clock, the day
# file on disk, the after-save screen, the reader's list and viewer, and the editor's save.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
archive=$prefix/date/notes/archive
today=$(date +%d.%m.%Y)
e2e_start
e2e_go addnote

# seconds HH:MM:SS: seconds since midnight.
seconds() {
    IFS=: read -r h m s <<<"$1"
    echo $((10#$h * 3600 + 10#$m * 60 + 10#$s))
}
# The header the clock gave an entry: its time lies between the moments before and after the
# click, unless midnight came in between. The clock shows its last tick, which a busy machine
# may have run a little late.
check_header() {
    local header=$1 from=$2 to=$3
    [[ $header =~ ^\[([0-2][0-9]:[0-5][0-9]:[0-5][0-9])\]$ ]] \
        || e2e_fail "the entry's header is '$header', not the clock's time"
    local at
    at=$(seconds "${BASH_REMATCH[1]}")
    ((from > to || (from - 3 <= at && at <= to))) \
        || e2e_fail "the entry's header $header is not the time of the click ($from..$to)"
}
now() {
    seconds "$(date +%T)"
}

# The clock runs: its label changes from one second to the next.
e2e_grab Label2 "$work/clock.ppm"
clock_moved() {
    e2e_grab Label2 "$work/clock-now.ppm"
    ! cmp -s "$work/clock.ppm" "$work/clock-now.ppm"
}
wait_for 3 "the clock to tick" clock_moved
e2e_grab Label3 "$work/greeting-first.ppm"

# An empty entry is refused with a message, and nothing is written.
e2e_click 0
e2e_expect_message_box
[ -z "$(ls -A "$archive")" ] || e2e_fail "an empty entry was written"

# So is an entry with a letter Windows-1251 has no place for; the typed text stays.
e2e_enter Text1 "Улыбка ☺"
e2e_click 0
e2e_expect_message_box
[ -z "$(ls -A "$archive")" ] || e2e_fail "an entry Windows-1251 cannot hold was written"
e2e_click Text1
e2e_read_box
[ "$box_text" = "Улыбка ☺" ] || e2e_fail "the refused entry lost the typed text: '$box_text'"
xdotool key --clearmodifiers ctrl+a BackSpace

# The first entry of the day makes day file 001, in Windows-1251 with CR LF line breaks.
first=$'Привет, дневник!\nСегодня — ёжик, «ёлка» и №1.'
e2e_enter Text1 "$first"
from=$(now)
e2e_click 0
e2e_screen news
to=$(now)
day="001. $today"
[ "$(ls "$archive")" = "$day" ] || e2e_fail "the archive holds '$(ls "$archive")', not '$day'"
header1=$(head -n 1 "$archive/$day" | tr -d '\r')
check_header "$header1" "$from" "$to"
{
    printf '%s\r\n' "$header1"
    cp1251 "$first"
    printf '\r\n\r\n\r\n'
} >"$work/expected"
e2e_expect_bytes "$archive/$day" "$work/expected"

# The reader lists the day file; selecting it shows its whole text, trailing lines and all.
e2e_click 1
e2e_screen readnote

# The hint stands beside the edit icon until the pointer passes over the icon.
hint_colour() {
    [ "$(e2e_pixels "$(($(px 2280) + 263))" "$(($(px 5280) + 6))")" = "$1" ]
}
wait_for 5 "the reader's hint to show" hint_colour FFFFC0
e2e_point Picture1
wait_for 5 "the hint to go when the pointer passes over the edit icon" hint_colour FFFFFF

e2e_click_first_day_file
shown=$header1$'\n'$first$'\n\n'
viewer_shows() {
    e2e_click Text1
    e2e_read_box
    [ "$box_text" = "$shown" ]
}
wait_for 5 "the viewer to show the day file (it shows '$box_text')" viewer_shows

# A click on the empty space below the names keeps the selection, so the edit icon still has the
# day to hand over.
read -r -a list <<<"${rect[readnote.File1]}"
e2e_click_at "$(($(px "${list[0]}") + 20))" "$(($(px "${list[1]}") + $(px "${list[3]}") - 15))"
wait_for 5 "the viewer to keep the day file (it shows '$box_text')" viewer_shows

# The edit icon hands the text to the editor; its save rewrites the day file and returns.
e2e_click Picture1
e2e_screen EditNote
e2e_click Text1
e2e_read_box
[ "$box_text" = "$shown" ] || e2e_fail "the editor got '$box_text', not '$shown'"
added=$'Дописано вечером.\n\n'
e2e_enter Text1 "$added"
e2e_click 0
e2e_screen readnote
{
    cp1251 "$shown$added"
    printf '\r\n'
} >"$work/expected"
e2e_expect_bytes "$archive/$day" "$work/expected"

# A second entry the same day, straight from the reader: the greeting knows the user wrote
# today, and the entry goes in front of the first, in the same file.
e2e_click 0
e2e_screen addnote
e2e_grab Label3 "$work/greeting-second.ppm"
! cmp -s "$work/greeting-first.ppm" "$work/greeting-second.ppm" \
    || e2e_fail "the greeting does not tell a second visit from the first"
second="Вторая запись."
e2e_enter Text1 "$second"
cp "$archive/$day" "$work/old"
from=$(now)
e2e_click 0
e2e_screen news
to=$(now)
[ "$(ls "$archive")" = "$day" ] || e2e_fail "the second entry went to '$(ls "$archive")'"
header2=$(head -n 1 "$archive/$day" | tr -d '\r')
check_header "$header2" "$from" "$to"
{
    printf '%s\r\n' "$header2"
    cp1251 "$second"
    printf '\r\n\r\n'
    cat "$work/old"
} >"$work/expected"
e2e_expect_bytes "$archive/$day" "$work/expected"

# Back to the menu, and out by the exit item.
e2e_click 0
e2e_screen Form1
e2e_click 3
e2e_expect_end
