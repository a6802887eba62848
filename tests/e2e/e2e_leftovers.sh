#!/usr/bin/env bash
# What saves killed midway left behind goes at the next start, once the main menu is on the
# screen: the program's own staging files in date/notes and its archive, and nothing else. While
# another copy holds the diary's lock (it may be saving), nothing goes; the clock, two minutes on,
# changes none of it.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -r "$faketime" ] || e2e_skip "libfaketime is missing"
command -v flock >/dev/null || e2e_skip "flock is not installed"
notes=$prefix/date/notes
archive=$notes/archive
printf 'note\r\n' >"$notes/note"
printf '[10:00:00]\r\nT\r\n\r\n\r\n' >"$archive/001. 24.12.2026"
printf 'not the program'"'"'s\n' >"$work/outside"
# staged NAME SIZE: a staging file of SIZE bytes.
staged() {
    head -c "$2" /dev/zero >"$1"
}
saving=.lumidary-saving.
staged "$notes/${saving}note.Ab3dE9" 1048576
staged "$archive/${saving}001. 24.12.2026.x7Yz0Q" 2097152
staged "$archive/${saving}002. 25.12.2026.Qw12Er" 4096
gone=("$notes/${saving}note.Ab3dE9" "$archive/${saving}001. 24.12.2026.x7Yz0Q"
    "$archive/${saving}002. 25.12.2026.Qw12Er")
# The user's own hidden files, some of which end as the program's staging files once did.
staged "$notes/.note.backup" 10
staged "$archive/.001. 24.12.2026.backup" 10
staged "$archive/.readme.backup" 10
staged "$notes/.note.Ab3dE9" 10
staged "$prefix/${saving}lumidary.ini.Ab3dE9" 10
ln -s "$work/outside" "$archive/${saving}001. 24.12.2026.Zz99Zz"
mkdir "$archive/${saving}001. 24.12.2026.Fold3r"
kept=("$notes/.note.backup" "$archive/.001. 24.12.2026.backup" "$archive/.readme.backup"
    "$notes/.note.Ab3dE9" "$prefix/${saving}lumidary.ini.Ab3dE9"
    "$archive/${saving}001. 24.12.2026.Zz99Zz" "$archive/${saving}001. 24.12.2026.Fold3r"
    "$notes/note" "$archive/001. 24.12.2026")
listing() {
    ls -A "$notes" "$archive"
}
two_minutes_on=(LD_PRELOAD="$faketime" FAKETIME=+2m FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1)

# Another copy holds the lock, as while it saves: its files stay, however old they look.
lock=$notes/.lock
# -o: flock(1) itself holds it, so that it lets go when it ends.
flock -o "$lock" sleep 30 &
holder=$!
held() { ! flock -n "$lock" true; }
wait_for 5 "the other copy to take the lock" held
e2e_start "${two_minutes_on[@]}"
e2e_screen Form1
e2e_click 3
e2e_expect_end
for file in "${gone[@]}"; do
    [ -e "$file" ] || e2e_fail "a staging file was removed while another copy held the lock: $file"
done
kill $(pgrep -P "$holder") "$holder"
wait "$holder" 2>/dev/null || true

# Once the lock is free, the program's own go; the rest stays as it was.
all_gone() {
    local file
    for file in "${gone[@]}"; do
        [ ! -e "$file" ] || return 1
    done
}
e2e_start "${two_minutes_on[@]}"
e2e_screen Form1
wait_for 10 "the staging files to go ($(listing | paste -sd ' '))" all_gone
e2e_click 3
e2e_expect_end
for file in "${kept[@]}"; do
    [ -e "$file" ] || [ -L "$file" ] || e2e_fail "removed what is not a leftover: $file"
done
[ "$(cat "$work/outside")" = "not the program's" ] || e2e_fail "the link's target changed"
