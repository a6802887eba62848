#!/usr/bin/env bash
# The installed folder and its desktop entry: the desktop starts the program from the entry, and
# installing again keeps the user's settings and diary.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
command -v gio >/dev/null || e2e_skip "gio (libglib2.0-bin) is not installed"
e2e_setup "$1"

for file in lumidary lumidary.ini lumidary.png lumidary.desktop; do
    [ -f "$prefix/$file" ] || e2e_fail "the installed folder has no $file"
done
[ -x "$prefix/lumidary" ] || e2e_fail "the program is not executable"
[ -d "$prefix/date/notes/archive" ] && [ -z "$(ls -A "$prefix/date/notes/archive")" ] \
    || e2e_fail "the installed folder has no empty date/notes/archive"

entry=$prefix/lumidary.desktop
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || e2e_fail "the desktop entry is not valid"
fi
key() {
    sed -n "s/^$1=//p" "$entry"
}
[ "$(key Name)" = "Lumidary" ] || e2e_fail "the entry's name is '$(key Name)'"
[ "$(key 'Comment\[ru\]')" = "Ежедневник" ] \
    || e2e_fail "the entry's Russian comment is '$(key 'Comment\[ru\]')'"
[ "$(key Icon)" = "$prefix/lumidary.png" ] || e2e_fail "the entry's icon is '$(key Icon)'"
[ "$(key Exec)" = "\"$prefix/lumidary\"" ] || e2e_fail "the entry starts '$(key Exec)'"
[ "$(key X-Lumidary-Version)" = "1.0.0.5" ] || e2e_fail "the entry's version is wrong"
identify -format '%m %wx%h' "$prefix/lumidary.png" | grep -q '^PNG ' \
    || e2e_fail "the icon is not a PNG picture"

# The diary is its owner's alone: its folders 0700, the settings with the password's hash 0600.
modes() {
    (cd "$prefix" && stat -c '%a %n' date date/notes date/notes/archive lumidary.ini)
}
[ "$(modes)" = "700 date
700 date/notes
700 date/notes/archive
600 lumidary.ini" ] || e2e_fail "the installed diary is open to others: $(modes | tr '\n' ' ')"

# A user's diary and settings lie in the folder; installing again leaves them as they are, the
# modes the user chose included.
printf 'Запись\r\n' | iconv -f UTF-8 -t CP1251 >"$prefix/date/notes/archive/001. 02.04.2012"
printf 'Блокнот\r\n' | iconv -f UTF-8 -t CP1251 >"$prefix/date/notes/note"
printf '[web]\nurl=https://example.org/mine/\n' >"$prefix/lumidary.ini"
chmod 755 "$prefix/date" "$prefix/date/notes"
chmod 644 "$prefix/lumidary.ini"
chosen=$(modes)
kept=$(e2e_snapshot | grep -v -e ' ./lumidary$' -e ' ./lumidary.desktop$' -e ' ./lumidary.png$')
cmake --install "$1" --prefix "$prefix" >"$work/install.log" || e2e_fail "installing again failed"
[ "$(e2e_snapshot | grep -v -e ' ./lumidary$' -e ' ./lumidary.desktop$' -e ' ./lumidary.png$')" \
    = "$kept" ] || e2e_fail "installing again changed the user's files"
[ "$(modes)" = "$chosen" ] || e2e_fail "installing again changed the modes: $(modes | tr '\n' ' ')"

# The desktop starts the program through the entry, from anywhere.
before=$(e2e_snapshot)
(cd "$work/home" && env -u QT_QPA_PLATFORM HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 gio launch "$entry") >"$work/program.log" 2>&1 \
    || e2e_fail "the desktop could not start the entry"
e2e_screen Form1
program_pid=$(xdotool getwindowpid "$win")
[ "$(readlink "/proc/$program_pid/exe")" = "$prefix/lumidary" ] \
    || e2e_fail "the entry started $(readlink "/proc/$program_pid/exe")"

# Closing it by its close box ends it, and nothing was written.
"$2" "$win"
wait_for 10 "the program to end" e2e_ended
program_pid=
[ "$(e2e_snapshot)" = "$before" ] || e2e_fail "the program folder changed"
