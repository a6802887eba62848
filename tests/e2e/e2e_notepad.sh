#!/usr/bin/env bash
# The notepad as a user walks it: empty at first, saved on request, loaded again on the next
# visit, left without saving, and text that Windows-1251 cannot hold refused.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
note=$prefix/date/notes/note
e2e_start

# The first visit shows an empty notepad; leaving it writes nothing.
e2e_go lumidary
e2e_click Text1
e2e_read_box
[ -z "$box_text" ] || e2e_fail "a new notepad shows '$box_text'"
e2e_click 2
e2e_screen Form1
[ ! -e "$note" ] || e2e_fail "leaving an unsaved notepad wrote the note file"

# "Save and go on" writes the note and stays; "save and go back" writes it again and leaves.
text=$'Купить хлеб.\nПозвонить Ёлкиным — в «среду».'
cp1251 "$text" >"$work/expected"
printf '\r\n' >>"$work/expected"
e2e_click 4
e2e_screen lumidary
e2e_enter Text1 "$text"
e2e_click 0
wait_for 5 "the note to be saved" test -s "$note"
e2e_expect_bytes "$note" "$work/expected"
e2e_screen lumidary
e2e_click 1
e2e_screen Form1
e2e_expect_bytes "$note" "$work/expected"

# The next visit shows the note as saved; changes left by "go back" are lost, and the note kept.
e2e_click 4
e2e_screen lumidary
e2e_click Text1
e2e_read_box
[ "$box_text" = "$text" ] || e2e_fail "the notepad shows '$box_text', not the saved note"
e2e_enter Text1 " Не сохранять."
e2e_click 2
e2e_screen Form1
e2e_expect_bytes "$note" "$work/expected"

# A letter Windows-1251 has no place for is refused with a message; the note and the typed text
# are both kept.
e2e_click 4
e2e_screen lumidary
e2e_enter Text1 " ☺"
e2e_click 0
e2e_expect_message_box
e2e_expect_bytes "$note" "$work/expected"
e2e_click Text1
e2e_read_box
[ "$box_text" = "$text ☺" ] || e2e_fail "the refused save lost the typed text: '$box_text'"
e2e_click 2
e2e_screen Form1
e2e_click 3
e2e_expect_end
e2e_expect_bytes "$note" "$work/expected"
