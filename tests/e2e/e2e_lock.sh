#!/usr/bin/env bash
# A save that finds the diary's lock held by another copy waits for it with its window alive: the
# clock goes on ticking on the screen, and what the user clicks or types meanwhile is dropped, so
# the entry is written once.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
command -v flock >/dev/null || e2e_skip "flock is not installed"
archive=$prefix/date/notes/archive
lock=$prefix/date/notes/.lock
e2e_start
e2e_go addnote
e2e_enter Text1 "Запись, пока другая копия сохраняет"

# Another copy holds the lock for a few seconds, as the system's own lock: flock(1) takes the same.
flock "$lock" sleep 4 &
holder=$!
held() { ! flock -n "$lock" true; }
wait_for 5 "the other copy to take the lock" held

e2e_click 0
e2e_grab Label2 "$work/clock.ppm"
clock_moved() {
    e2e_grab Label2 "$work/clock-now.ppm"
    ! cmp -s "$work/clock.ppm" "$work/clock-now.ppm"
}
wait_for 3 "the clock to tick on the screen while the save waits" clock_moved
kill -0 "$holder" 2>/dev/null || e2e_fail "the other copy let go before the check was done"
# A second click on the save item and a key, both while the save waits.
xdotool click 1
xdotool type --clearmodifiers -- "x"

wait "$holder"
e2e_screen news
days=$(ls "$archive")
[ "$(wc -l <<<"$days")" = 1 ] || e2e_fail "the archive holds '$days', not one day file"
[ "$(grep -c $'^\\[' "$archive/$days")" = 1 ] || e2e_fail "the entry was written more than once"
! grep -q x "$archive/$days" || e2e_fail "a key typed while the save waited went into the entry"
[ ! -e "$lock" ] || e2e_fail "the lock file stayed after the save"
