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

# Another copy holds the lock, as the system's own lock: flock(1) takes the same. It lets go only
# when told, a line on a FIFO, so a slow machine cannot see it let go before the checks are done.
# This script keeps the FIFO open both ways: telling it never waits, and it is told on any exit.
mkfifo "$work/release"
exec 4<>"$work/release"
flock "$lock" head -n 1 <"$work/release" >/dev/null 4>&- &
holder=$!
release_holder() {
    local status=$?
    echo >&4
    return "$status"
}
trap 'release_holder; e2e_cleanup' EXIT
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
# The clock ticking again shows the program's loop ran after both reached it, still waiting.
e2e_grab Label2 "$work/clock.ppm"
wait_for 3 "the clock to tick after the click and the key" clock_moved
held || e2e_fail "the lock was let go before the click and the key"

echo >&4
wait "$holder"
e2e_screen news
days=$(ls "$archive")
[ "$(wc -l <<<"$days")" = 1 ] || e2e_fail "the archive holds '$days', not one day file"
[ "$(grep -c $'^\\[' "$archive/$days")" = 1 ] || e2e_fail "the entry was written more than once"
! grep -q x "$archive/$days" || e2e_fail "a key typed while the save waited went into the entry"
[ ! -e "$lock" ] || e2e_fail "the lock file stayed after the save"
