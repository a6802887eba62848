#!/usr/bin/env bash
# Under a dark desktop theme the screens keep the light colours they were drawn with: on every
# screen the items show the base colour, white, before the pointer moves, and the texts are dark.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
[ -e "$plugins/platformthemes/libqgtk3.so" ] || e2e_skip "the GTK platform theme is not installed"
e2e_setup "$1"
printf '[10:00:00]\r\nПервая запись\r\n\r\n\r\n' | iconv -f UTF-8 -t CP1251 \
    >"$prefix/date/notes/archive/001. 01.04.2012"
printf 'Заметка\r\n' | iconv -f UTF-8 -t CP1251 >"$prefix/date/notes/note"

# QT_DEBUG_PLUGINS shows that the theme really was loaded, so a test that passes means something.
e2e_start QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark QT_DEBUG_PLUGINS=1

# e2e_fresh N: a screen just shown, the pointer not yet moved over it: its N items are white.
e2e_fresh() {
    local -a white=()
    local i
    for ((i = 0; i < $1; ++i)); do
        white+=(FFFFFF)
    done
    e2e_expect_items "$1" "${white[@]}"
}

e2e_screen Form1
grep -q 'libqgtk3.so" loaded library' "$work/program.log" \
    || e2e_fail "the GTK theme was not loaded"
e2e_fresh 5
e2e_expect_dark Label3

e2e_click 0
e2e_screen PassForm
e2e_fresh 2
e2e_expect_dark Label2
e2e_click Text1
xdotool type --clearmodifiers -- "$e2e_password"
e2e_expect_dark Text1 4
e2e_click 0

e2e_screen addnote
e2e_fresh 2
e2e_expect_dark Label3
e2e_expect_dark Label2 2
e2e_enter Text1 "Тёмная тема"
e2e_expect_dark Text1 4
e2e_click 0

e2e_screen news
e2e_fresh 2
e2e_expect_dark Label3
e2e_click 1

e2e_screen readnote
e2e_fresh 2
# The hint is disabled: grey, and still readable on its light yellow.
e2e_expect_dark Text2 2 0.5
e2e_expect_dark Frame1
e2e_click_first_day_file
e2e_expect_dark File1 4
e2e_click Picture1

e2e_screen EditNote
e2e_fresh 2
e2e_expect_dark Label3
e2e_expect_dark Text1 4
e2e_click 1
e2e_screen readnote
e2e_click 1

e2e_screen Form1
e2e_click 4
e2e_screen lumidary
e2e_fresh 3
e2e_expect_dark Text1 4
e2e_click 2
e2e_screen Form1
e2e_click 3
e2e_expect_end
