#!/usr/bin/env bash
# The desktop entry of a moved or copied folder points at the program that runs there after one
# start, and the desktop starts that program from it. An entry that is right is never written.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
installed=$prefix/lumidary.desktop
key() {
    sed -n "s/^$1=//p" "$2"
}
# The entry without the three keys that name the folder.
other_keys() {
    grep -v -e '^Exec=' -e '^TryExec=' -e '^Icon=' "$1"
}
cp "$installed" "$work/installed.desktop"

# e2e_points_at FOLDER: its entry names the program and the icon in FOLDER.
points_at() {
    local entry=$1/lumidary.desktop
    [ "$(key Exec "$entry")" = "\"$1/lumidary\"" ] && [ "$(key TryExec "$entry")" = "$1/lumidary" ] \
        && [ "$(key Icon "$entry")" = "$1/lumidary.png" ]
}

# Moved: the first start rewrites the entry, atomically and nothing else.
moved="$work/Мой дневник"
mv "$prefix" "$moved"
prefix=$moved
before=$(e2e_snapshot | grep -v -E ' \./lumidary\.desktop( |$)')
E2E_PROGRAM=$moved/lumidary e2e_start
e2e_screen Form1
wait_for 10 "the moved folder's entry to name the moved program ($(key Exec "$moved/lumidary.desktop"))" \
    points_at "$moved"
[ "$(other_keys "$moved/lumidary.desktop")" = "$(other_keys "$work/installed.desktop")" ] \
    || e2e_fail "rewriting the entry changed more than the folder it names"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$moved/lumidary.desktop" || e2e_fail "the rewritten entry is not valid"
fi
e2e_click 3
e2e_expect_end
[ "$(e2e_snapshot | grep -v -E ' \./lumidary\.desktop( |$)')" = "$before" ] \
    || e2e_fail "the start wrote more than the desktop entry"
[ -z "$(find "$moved" -maxdepth 1 -name '.*' -newer "$work/installed.desktop")" ] \
    || e2e_fail "the rewrite left a staging file: $(ls -A "$moved")"

# The next start finds the entry right and writes nothing. The exit item's click is handled
# after the work the first frame started.
before=$(e2e_snapshot)
E2E_PROGRAM=$moved/lumidary e2e_start
e2e_screen Form1
e2e_click 3
e2e_expect_end
[ "$(e2e_snapshot)" = "$before" ] || e2e_fail "a start with a right entry wrote something"

# Copied: the copy's entry follows the copy; the original's stays on the original.
copy="$work/Копия"
cp -a "$moved" "$copy"
E2E_PROGRAM=$copy/lumidary e2e_start
e2e_screen Form1
wait_for 10 "the copy's entry to name the copied program" points_at "$copy"
points_at "$moved" || e2e_fail "starting the copy changed the original's entry"
e2e_click 3
e2e_expect_end

# The desktop starts the copy from its entry.
if command -v gio >/dev/null; then
    (cd "$work/home" && env -u QT_QPA_PLATFORM HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
        LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 gio launch "$copy/lumidary.desktop") \
        >"$work/program.log" 2>&1 || e2e_fail "the desktop could not start the copy's entry"
    e2e_screen Form1
    program_pid=$(xdotool getwindowpid "$win")
    [ "$(readlink "/proc/$program_pid/exe")" = "$copy/lumidary" ] \
        || e2e_fail "the copy's entry started $(readlink "/proc/$program_pid/exe")"
    e2e_click 3
    wait_for 10 "the program to end" e2e_ended
    program_pid=
fi
