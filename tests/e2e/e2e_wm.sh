#!/usr/bin/env bash
# Under a window manager that offers a minimise button on tool windows (openbox), a minimised
# screen comes back at once: it has no taskbar button to be found by.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
command -v openbox >/dev/null || e2e_skip "openbox is not installed"
e2e_setup "$1"
HOME="$work/home" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
wait_for 10 "openbox to manage the display" wm_running

# With a window manager the top-level windows are its frames; the screen is found by its title.
# Sets win, win_x, win_y (the client area) and current.
wm_screen() {
    local title=${screen_title[$1]} info
    find_it() {
        local id
        win=
        for id in $(xdotool search --onlyvisible --name '^Lumidary' 2>/dev/null); do
            [ "$(xprop -id "$id" -notype _NET_WM_NAME 2>/dev/null)" = "_NET_WM_NAME = \"$title\"" ] \
                && win=$id
        done
        [ -n "$win" ] && xwininfo -id "$win" | grep -q 'Map State: IsViewable'
    }
    wait_for 10 "$1 to be shown" find_it
    info=$(xwininfo -id "$win")
    win_x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    win_y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    current=$1
}

e2e_start
wm_screen Form1
xprop -id "$win" -spy WM_STATE >"$work/states" 2>/dev/null &
# The spy prints the state it starts with once it listens for changes.
spying() {
    grep -q 'window state' "$work/states"
}
wait_for 10 "the window state to be watched" spying

xdotool windowminimize "$win"
# The spy reads the state when told of a change, so a window restored at once may read Normal
# twice: two changes after the first state show the minimising as well as an Iconic does.
iconified() {
    grep -q 'Iconic' "$work/states" || [ "$(grep -c 'window state' "$work/states")" -ge 3 ]
}
wait_for 10 "openbox to minimise the main menu" iconified
restored() {
    xprop -id "$win" WM_STATE | grep -q 'window state: Normal' \
        && xwininfo -id "$win" | grep -q 'Map State: IsViewable'
}
wait_for 10 "the main menu to come back" restored

# Back and usable: its items still answer the pointer.
wm_screen Form1
e2e_click 4
wm_screen lumidary
e2e_click 2
wm_screen Form1
e2e_click 3
e2e_expect_end
