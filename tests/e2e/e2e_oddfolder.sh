#!/usr/bin/env bash
# A program folder whose name is not UTF-8 ("Дневник" in Windows-1251 bytes on a UTF-8 system):
# the password program writes the settings in it, and the program finds its settings and its
# diary there. Nothing is looked for or written at the root of the disk.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
folder=$work/$(printf '\xc4\xed\xe5\xe2\xed\xe8\xea')
mv "$prefix" "$folder"
prefix=$folder
installed_entry=$(cat "$folder/lumidary.desktop")

# As root the password program could write wherever it took its folder to be: it runs as a user
# who may write into the program folder and nowhere else of note.
as_user() {
    if [ "$(id -u)" -eq 0 ]; then
        command -v setpriv >/dev/null || e2e_skip "setpriv is missing"
        chmod o+x "$work"
        chown -R nobody "$folder"
        setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
    else
        "$@"
    fi
}
e2e_password=654321
said=$(printf '%s\n' "$e2e_password" | as_user "$folder/lumidary-passwd" 2>&1) \
    || e2e_fail "the password program refused: $said"
grep -q '^\[web\]' "$folder/lumidary.ini" \
    || e2e_fail "the settings lost their [web] section: $(cat "$folder/lumidary.ini")"
[ "$(grep -c '^hash=' "$folder/lumidary.ini")" -eq 1 ] || e2e_fail "the settings hold no one hash"

# The gate takes the new password from the folder's settings, and the entry goes into its diary.
e2e_start
e2e_go addnote
e2e_enter Text1 "Запись"
e2e_click 0
e2e_screen news
[ "$(find "$folder/date/notes/archive" -type f | wc -l)" -eq 1 ] \
    || e2e_fail "no day file in the folder's archive: $(ls -A "$folder/date/notes/archive")"
e2e_click 0
e2e_screen Form1
e2e_click 3
e2e_expect_end
# A desktop entry is text: it cannot name this folder, and keeps what it said.
[ "$(cat "$folder/lumidary.desktop")" = "$installed_entry" ] \
    || e2e_fail "the desktop entry was rewritten: $(grep '^Exec=' "$folder/lumidary.desktop")"

# Where the system does not say which folder the program lies in (no /proc, and a name Qt cannot
# find again), neither program looks at the root of the disk: both refuse, saying why.
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
    without_proc() {
        unshare --mount --propagation private sh -c 'mount -t tmpfs none /proc && exec "$@"' - "$@"
    }
    before=$(e2e_snapshot)
    printf '111111\n' | without_proc setpriv --reuid=nobody --regid=nogroup --clear-groups \
        "$folder/lumidary-passwd" >"$work/passwd.log" 2>&1 \
        && e2e_fail "the password program ran without its folder: $(cat "$work/passwd.log")"
    grep -q 'в какой папке' "$work/passwd.log" \
        || e2e_fail "the password program did not say why: $(cat "$work/passwd.log")"
    (cd "$work/home" && without_proc env HOME="$work/home" QT_QPA_PLATFORM=xcb \
        LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 "$folder/lumidary") >"$work/program.log" 2>&1 &
    program_pid=$!
    only_the_message() {
        [ "$(e2e_windows | cut -f 3)" = "Lumidary" ]
    }
    wait_for 10 "a message in place of the main menu" only_the_message
    xdotool key --clearmodifiers Return
    wait_for 10 "the program to end" e2e_ended
    status=0
    wait "$program_pid" || status=$?
    program_pid=
    [ "$status" -eq 1 ] || e2e_fail "the program without its folder ended with status $status"
    [ "$(e2e_snapshot)" = "$before" ] || e2e_fail "the program folder changed"
fi
