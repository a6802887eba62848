#!/usr/bin/env bash
# The close box of every screen ends the program at once, and nothing is written.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
xclose=$2
# A day file to read and edit on the way.
printf '[10:00:00]\r\nПервая запись\r\n\r\n\r\n' | iconv -f UTF-8 -t CP1251 \
    >"$prefix/date/notes/archive/001. 01.04.2012"
# Drafts come and go as text is typed and saved (e2e_drafts): the diary itself is what must stay.
diary_snapshot() {
    e2e_snapshot | grep -v -e ' \./date/notes/drafts'
}

for screen in Form1 PassForm addnote news readnote EditNote lumidary; do
    e2e_start
    e2e_go "$screen"
    before=$(diary_snapshot)
    "$xclose" "$win"
    e2e_expect_end
    [ "$(diary_snapshot)" = "$before" ] || e2e_fail "closing $screen changed the program folder"
done

# Typed text that no save has written: the close box asks first. Escape and Enter (the default
# button) keep the screen and the text; "Да" ends the program as before, writing nothing.
e2e_start
e2e_go addnote
entry=$'Сорок строк,\nа не одна.'
e2e_enter Text1 "$entry"
wait_for 5 "the entry's draft" test -s "$prefix/date/notes/drafts/entry"
before=$(diary_snapshot)
for key in Escape Return; do
    "$xclose" "$win"
    wait_for 10 "the close box to ask before dropping the entry" e2e_box_shown
    xdotool key --clearmodifiers "$key"
    e2e_screen addnote
    e2e_running || e2e_fail "$key in the question ended the program"
    e2e_click Text1
    e2e_read_box
    [ "$box_text" = "$entry" ] || e2e_fail "$key in the question lost the entry: '$box_text'"
done
"$xclose" "$win"
wait_for 10 "the close box to ask before dropping the entry" e2e_box_shown
# From the default "Нет" to "Да".
xdotool key --clearmodifiers Tab space
e2e_expect_end
[ "$(diary_snapshot)" = "$before" ] || e2e_fail "ending with the entry unsaved changed the program folder"
[ ! -e "$prefix/date/notes/drafts/entry" ] || e2e_fail "\"Да\" to the close box kept the entry's draft"
