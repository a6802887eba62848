#!/usr/bin/env bash
# A disk that stops answering never holds the window: with the archive's listing or the opening
# of its files held by a shim, the screens stay drawn, the close box ends the program within half
# a second, and the reader shows its list once the listing comes, and a chosen day once it is
# read.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
xclose=$2
shim=$3
archive=$prefix/date/notes/archive
{ cp1251 "Тверь весной"; printf '\r\n'; } >"$archive/001. 01.04.2012"
{ cp1251 "Москва"; printf '\r\n'; } >"$archive/002. 02.04.2012"
{ cp1251 "Псков"; printf '\r\n'; } >"$archive/003. 03.04.2012"

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# start_stalled CALLS SECONDS: the program with the shim loaded, not yet armed.
start_stalled() {
    rm -f "$work/armed" "$work/stalls"
    e2e_start LD_PRELOAD="$shim" LUMIDARY_STALL_FOLDER="$archive" LUMIDARY_STALL_CALLS="$1" \
        LUMIDARY_STALL_SECONDS="$2" LUMIDARY_STALL_ARMED="$work/armed" \
        LUMIDARY_STALL_LOG="$work/stalls"
}

# through_gate SCREEN: from the main menu through the password screen to the reader or the add
# screen, the stall armed as the password is given.
through_gate() {
    e2e_screen Form1
    e2e_click "$([ "$1" = addnote ] && echo 0 || echo 1)"
    e2e_screen PassForm
    e2e_click Text1
    xdotool type --clearmodifiers -- "$e2e_password"
    touch "$work/armed"
    e2e_click 0
    e2e_screen "$1"
}

# stalled CALL: waits until the program is held in CALL on the archive.
stalled() {
    wait_for 10 "a $1 on the archive to stall" grep -qs "^$1 " "$work/stalls"
}

# close_ends_within MS WHAT: the close box of the current screen ends the program, and ends it
# well, within MS milliseconds.
close_ends_within() {
    local limit=$1 what=$2 from took ended=0 status=0
    from=$(now_ms)
    "$xclose" "$win"
    # Asked once a turn: a process being reaped may read as running right after it read as ended.
    while (($(now_ms) - from < 30000)); do
        if e2e_ended; then
            ended=1
            break
        fi
        sleep 0.01
    done
    ((ended)) || e2e_fail "$what: the program still runs $(($(now_ms) - from)) ms after the close box"
    # Waited for, it has ended whole: no thread of it is left.
    wait "$program_pid" || status=$?
    program_pid=
    took=$(($(now_ms) - from))
    ((took <= limit)) || e2e_fail "$what: the program ended ${took} ms after the close box"
    [ "$status" -eq 0 ] || e2e_fail "$what: the program ended with status $status"
    echo "$what: ended ${took} ms after the close box"
}

# The reader's list holds no names, or shows them.
list_empty() {
    awk -v v="$(e2e_darkest File1 4)" 'BEGIN { exit !(v > 0.9) }'
}
list_shown() {
    ! list_empty
}

# The reader's listing held for 15 s: the close box at +2 s.
start_stalled readdir 15
through_gate readnote
stalled readdir
sleep 2
close_ends_within 500 "the reader's listing stalled"

# The same for the add screen, whose count of the day files reads the archive too.
start_stalled readdir 15
through_gate addnote
stalled readdir
sleep 2
close_ends_within 500 "the add screen's count stalled"

# Held for a few seconds: meanwhile the items answer the pointer and the list is empty; then the
# names come, and a click on one shows its day.
start_stalled readdir 6
through_gate readnote
stalled readdir
list_empty || e2e_fail "the reader shows names while its listing is held"
for item in 1 0; do
    e2e_point "$item"
    colours=$([ "$item" = 1 ] && echo "FFFFFF 000000" || echo "000000 FFFFFF")
    # shellcheck disable=SC2086 # two colours
    wait_for 2 "item $item to answer the pointer while the listing is held" \
        e2e_items_are 2 $colours
done
list_empty || e2e_fail "the reader shows names while its listing is held"
wait_for 15 "the reader's list to show the day files" list_shown
e2e_click_first_day_file
e2e_click Text1
e2e_read_box
[ "$box_text" = "Тверь весной" ] || e2e_fail "the first day shows '$box_text'"
close_ends_within 500 "the reader once listed"

# The viewer shows a day's text, or still its instruction.
viewer_is() {
    e2e_click Text1
    e2e_read_box
    [ "$box_text" = "$1" ]
}
viewer_shows_instruction() {
    [[ $box_text == "Выберите из списка слева дату"* ]]
}

# A chosen day file held opening for 15 s: the close box at +2 s.
start_stalled open 15
e2e_go readnote
wait_for 10 "the reader's list to show the day files" list_shown
touch "$work/armed"
e2e_click_first_day_file
stalled open
sleep 2
close_ends_within 500 "the chosen day file stalled"

# Held for a few seconds: meanwhile the items answer the pointer and the viewer keeps its
# instruction; then the day shows.
start_stalled open 5
e2e_go readnote
wait_for 10 "the reader's list to show the day files" list_shown
touch "$work/armed"
e2e_click_first_day_file
stalled open
rm -f "$work/armed"
for item in 1 0; do
    e2e_point "$item"
    colours=$([ "$item" = 1 ] && echo "FFFFFF 000000" || echo "000000 FFFFFF")
    # shellcheck disable=SC2086 # two colours
    wait_for 2 "item $item to answer the pointer while the day file is held" \
        e2e_items_are 2 $colours
done
e2e_click Text1
e2e_read_box
viewer_shows_instruction || e2e_fail "the viewer shows '$box_text' while the day file is held"
wait_for 10 "the chosen day to show" viewer_is "Тверь весной"
close_ends_within 500 "the reader once the day came"

# A search held at its first day file for 20 s: Escape at +2 s gives it up and the reader takes
# keys again; the close box then ends the program at once. Without Escape, the same.
for escape in yes no; do
    start_stalled open 20
    e2e_go readnote
    wait_for 10 "the reader's list to show the day files" list_shown
    touch "$work/armed"
    e2e_click Text1
    xdotool key --clearmodifiers ctrl+f
    wait_for 10 "the find box" e2e_box_shown
    e2e_type "тверь"
    xdotool key --clearmodifiers Return
    e2e_screen readnote
    stalled open
    sleep 2
    if [ "$escape" = yes ]; then
        xdotool key --clearmodifiers Escape
        # A key the search held back reaches the viewer again: Ctrl+A selects its text.
        rm -f "$work/armed"
        e2e_click_first_day_file
        e2e_click Text1
        e2e_read_box
        [ "$box_text" = "Тверь весной" ] || e2e_fail "after Escape the reader shows '$box_text'"
    fi
    close_ends_within 500 "the search stalled (Escape: $escape)"
done
