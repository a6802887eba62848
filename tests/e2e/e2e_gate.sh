#!/usr/bin/env bash
# The password screen in front of the diary: silent on a wrong password, open on the right one,
# and back to the main menu without one; its close box ends the program while a password is being
# checked.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
before=$(e2e_snapshot)
e2e_start

# Both diary items lead to the gate; its back item returns to the menu.
e2e_go PassForm
e2e_click 1
e2e_screen Form1
e2e_click 1
e2e_screen PassForm

# A wrong password opens nothing and shows no message. The pointer over an item afterwards
# shows the click was handled: the program takes the user's events in order.
e2e_click Text1
xdotool type --clearmodifiers -- "${e2e_password%?}"
e2e_click 0
e2e_point 1
e2e_expect_items 2 FFFFFF 000000
e2e_screen PassForm

# The typed text stayed in the box: its last character completes the password. Enter does not
# confirm it; only item 0 does.
e2e_click Text1
xdotool key --clearmodifiers End
xdotool type --clearmodifiers -- "${e2e_password: -1}"
xdotool key --clearmodifiers Return
e2e_point 0
e2e_expect_items 2 000000 FFFFFF
e2e_screen PassForm
e2e_click 0
e2e_screen readnote
"$2" "$win"
e2e_expect_end
[ "$(e2e_snapshot)" = "$before" ] || e2e_fail "the program folder changed"

# The costliest hash the settings may ask for takes seconds to check (it no longer matches, so the
# check ends in silence). The close box meanwhile ends the program well before the check would.
sed -i 's/m=65536,t=2,/m=1048576,t=4,/' "$prefix/lumidary.ini"
grep -q 'm=1048576,t=4,' "$prefix/lumidary.ini" || e2e_fail "the hash's cost was not raised"
e2e_start
e2e_go PassForm
e2e_click Text1
xdotool type --clearmodifiers -- "$e2e_password"
e2e_click 0
sleep 0.2
e2e_screen PassForm
closed=$(date +%s%N)
"$2" "$win"
e2e_expect_end
took=$((($(date +%s%N) - closed) / 1000000))
((took < 1500)) || e2e_fail "the close box took ${took} ms to end the program during the check"
