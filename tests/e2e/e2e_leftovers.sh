#!/usr/bin/env bash
# What saves killed midway left behind goes at the next start, once the main menu is on the
# screen: the program's own staging files in date/notes and its archive that have lain a minute,
# and nothing else.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -r "$faketime" ] || e2e_skip "libfaketime is missing"
notes=$prefix/date/notes
archive=$notes/archive
printf 'note\r\n' >"$notes/note"
printf '[10:00:00]\r\nT\r\n\r\n\r\n' >"$archive/001. 24.12.2026"
printf 'not the program'"'"'s\n' >"$work/outside"
# staged NAME SIZE: a staging file of SIZE bytes.
staged() {
    head -c "$2" /dev/zero >"$1"
}
staged "$notes/.note.Ab3dE9" 1048576
staged "$archive/.001. 24.12.2026.x7Yz0Q" 2097152
staged "$archive/.002. 25.12.2026.Qw12Er" 4096
gone=("$notes/.note.Ab3dE9" "$archive/.001. 24.12.2026.x7Yz0Q" "$archive/.002. 25.12.2026.Qw12Er")
staged "$archive/.readme.backup" 10
staged "$prefix/.lumidary.ini.Ab3dE9" 10
ln -s "$work/outside" "$archive/.001. 24.12.2026.Zz99Zz"
mkdir "$archive/.001. 24.12.2026.Fold3r"
kept=("$archive/.readme.backup" "$prefix/.lumidary.ini.Ab3dE9" "$archive/.001. 24.12.2026.Zz99Zz"
    "$archive/.001. 24.12.2026.Fold3r" "$notes/note" "$archive/001. 24.12.2026")
listing() {
    ls -A "$notes" "$archive"
}

# Files made a moment ago may be a save another copy is making: they stay.
e2e_start
e2e_screen Form1
e2e_click 3
e2e_expect_end
for file in "${gone[@]}"; do
    [ -e "$file" ] || e2e_fail "a staging file made just now was removed: $file"
done

# Two minutes on, the program's own go; the rest stays as it was.
all_gone() {
    local file
    for file in "${gone[@]}"; do
        [ ! -e "$file" ] || return 1
    done
}
e2e_start LD_PRELOAD="$faketime" FAKETIME=+2m FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1
e2e_screen Form1
wait_for 10 "the staging files to go ($(listing | paste -sd ' '))" all_gone
e2e_click 3
e2e_expect_end
for file in "${kept[@]}"; do
    [ -e "$file" ] || [ -L "$file" ] || e2e_fail "removed what is not a leftover: $file"
done
[ "$(cat "$work/outside")" = "not the program's" ] || e2e_fail "the link's target changed"
