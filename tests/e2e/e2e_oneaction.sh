#!/usr/bin/env bash
# A screen reader presses the save item twice, and then the way back, over a real AT-SPI bus
# while another copy holds the diary's lock: the entry is written once, and the after-save
# screen is the one screen shown. The close box while a save waits ends the program once the
# entry is written.
set -euo pipefail
# shellcheck source=tests/e2e/atspi.sh
source "$(dirname "$0")/atspi.sh"
e2e_need_pyatspi
command -v flock >/dev/null || e2e_skip "flock is not installed"
e2e_setup "$1"
archive=$prefix/date/notes/archive
lock=$prefix/date/notes/.lock
e2e_start QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_go addnote
e2e_enter Text1 "Одна запись"

# Another copy holds the lock for a few seconds, as the system's own lock: flock(1) takes the same.
flock "$lock" sleep 5 &
holder=$!
held() { ! flock -n "$lock" true; }
wait_for 5 "the other copy to take the lock" held

/usr/bin/python3 - "${screen_title[addnote]}" >"$work/atspi.log" 2>&1 <<'PY' || e2e_fail "the screen reader's presses: $(cat "$work/atspi.log")"
import sys
import time

import pyatspi
from atspi_tree import buttons, wait_for_windows

title = sys.argv[1]
save = "Мне всё нравится и я хочу добавить эту запись."
back = "Я не уверен, что нужно что-то добавлять, поэтому вернусь."


found = wait_for_windows(title)
if len(found) != 1:
    sys.exit(f"{len(found)} windows named {title!r} on the bus")
named = {button.name: button for button in buttons(found[0])}
for name in (save, back):
    if name not in named:
        sys.exit(f"no push button {name!r}: {sorted(named)}")
# The first press starts the save, which then waits for the lock; the others come meanwhile.
for name, pause in ((save, 0.7), (save, 0.3), (back, 0.3)):
    if not named[name].queryAction().doAction(0):
        sys.exit(f"the press of {name!r} was refused")
    time.sleep(pause)
PY
kill -0 "$holder" 2>/dev/null || e2e_fail "the other copy let go before the presses were done"

wait "$holder"
saved() { [ -n "$(ls "$archive")" ] && [ ! -e "$lock" ]; }
wait_for 5 "the save to put the entry in place and let go of the lock" saved
# Time for a second save, were one under way, to write as well.
sleep 1
days=$(ls "$archive")
[ "$(wc -l <<<"$days")" = 1 ] || e2e_fail "the archive holds '$days', not one day file"
entries=$(grep -c $'^\\[' "$archive/$days" || true)
[ "$entries" = 1 ] || e2e_fail "the entry was written $entries times"
e2e_screen news
"$2" "$win"
e2e_expect_end

rm -f "$archive"/*
e2e_start
e2e_go addnote
e2e_enter Text1 "Вторая запись"
flock "$lock" sleep 3 &
holder=$!
wait_for 5 "the other copy to take the lock" held
e2e_click 0
# The save waits with the lock file open, trying it again and again.
waiting() { ls -l "/proc/$program_pid/fd" 2>/dev/null | grep -q -- "$lock\$"; }
wait_for 5 "the save to wait for the lock" waiting
"$2" "$win"
# Time for a close that was not held back to end the program.
sleep 0.5
e2e_running || e2e_fail "the close box ended the program while its save waited"
[ -z "$(ls "$archive")" ] || e2e_fail "the entry was written before the lock was free"
wait "$holder"
e2e_expect_end
days=$(ls "$archive")
[ -n "$days" ] && [ "$(grep -c $'^\\[' "$archive/$days")" = 1 ] \
    || e2e_fail "the entry waited for was not written once: '$days'"
