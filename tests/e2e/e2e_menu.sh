#!/usr/bin/env bash
# The main menu under a real pointer: its window, the highlight, the web page and exit items.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
sed -i 's|^url=.*|url=https://example.org/a,b?q=1;2|' "$prefix/lumidary.ini" # ships empty
before=$(e2e_snapshot)
e2e_start
e2e_screen Form1

# A fixed-size tool window whose frame may offer a close box but no minimise or maximise box.
hints=$(xprop -id "$win" _NET_WM_WINDOW_TYPE WM_NORMAL_HINTS _MOTIF_WM_HINTS _NET_WM_ICON)
grep -q '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_UTILITY' <<<"$hints" \
    || e2e_fail "the main menu is not a tool window: $hints"
grep -q 'minimum size: 297 by 244' <<<"$hints" && grep -q 'maximum size: 297 by 244' <<<"$hints" \
    || e2e_fail "the main menu can be resized: $hints"
read -r flags functions decorations _ < <(sed -n 's/^_MOTIF_WM_HINTS.* = \(.*\)$/\1/p' <<<"$hints" | tr -d ,)
# Motif hints: functions bit 8 minimise, 16 maximise, 32 close; decorations 32 and 64 the boxes.
((flags & 1 && !(functions & (8 | 16)) && functions & 32 && flags & 2 && !(decorations & (32 | 64)))) \
    || e2e_fail "the frame offers more than a close box: $hints"
grep -q '_NET_WM_ICON(CARDINAL) = ' <<<"$hints" || e2e_fail "the main menu has no icon"

# Until the pointer first moves over an item or the background, the items keep their design
# colours: the system window colour, the background of text boxes and lists, which is white.
[ "$(e2e_items 5)" = "FFFFFF FFFFFF FFFFFF FFFFFF FFFFFF" ] \
    || e2e_fail "a fresh menu shows its items as $(e2e_items 5)"

# Each row: where the pointer goes, then items 0 to 4 as they must look. The items stand in the
# order 0, 1, 4, 2, 3 from the top; controls other than the banner keep the last highlight.
while read -r place colours; do
    e2e_point "$place"
    # shellcheck disable=SC2086 # one colour a word
    e2e_expect_items 5 $colours
done <<'EOF'
4       FFFFFF FFFFFF FFFFFF FFFFFF 000000
1       FFFFFF 000000 FFFFFF FFFFFF FFFFFF
Label3  FFFFFF 000000 FFFFFF FFFFFF FFFFFF
Image1  FFFFFF FFFFFF FFFFFF FFFFFF FFFFFF
3       FFFFFF FFFFFF FFFFFF 000000 FFFFFF
0       000000 FFFFFF FFFFFF FFFFFF FFFFFF
2       FFFFFF FFFFFF 000000 FFFFFF FFFFFF
EOF
# The background beside the items clears them too.
e2e_move "$((win_x + 5))" "$((win_y + 100))"
e2e_expect_items 5 FFFFFF FFFFFF FFFFFF FFFFFF FFFFFF

# The web page item hands the page from the settings to the desktop, and the menu stays.
url=$(sed -n 's/^url=//p' "$prefix/lumidary.ini")
e2e_click 2
wait_for 10 "the web page to be handed to the desktop" test -s "$work/opened"
[ "$(cat "$work/opened")" = "$url" ] || e2e_fail "opened '$(cat "$work/opened")', not '$url'"
e2e_screen Form1
e2e_running || e2e_fail "the program ended after the web page item"

# A double-click is one click and a double-click, which has no handler: the page is handed over
# once. The highlight that follows shows the program has handled the clicks; startDetached()
# returns once the opener runs, so when no opener is left running every one has written.
: >"$work/opened"
e2e_point 2
xdotool click --repeat 2 --delay 80 1
e2e_point 4
e2e_expect_items 5 FFFFFF FFFFFF FFFFFF FFFFFF 000000
openers_done() {
    ! pgrep -f "$work/bin/xdg-open" >/dev/null
}
wait_for 10 "the desktop's opener to finish" openers_done
[ "$(cat "$work/opened")" = "$url" ] \
    || e2e_fail "a double-click handed over '$(cat "$work/opened")', not '$url' once"

# The exit item ends the program at once, and nothing was written.
e2e_click 3
e2e_expect_end
[ "$(e2e_snapshot)" = "$before" ] || e2e_fail "the program folder changed"
