#!/usr/bin/env bash
# A portable diary on a stick: the program folder on a FAT and on an exFAT file system, mounted
# through FUSE as a user's desktop mounts them (FAT answers neither chmod nor chown). The password
# program, entries, an edit and the note are each saved twice (a new file, then one replaced); a
# save killed midway leaves the day as it was, a second copy started meanwhile leaves the save's
# staging file alone however late the clock says it is, and the next start sweeps it.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
xclose=$2
for tool in fusefat mkfs.fat mount.exfat-fuse mkfs.exfat losetup fusermount; do
    command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin:/sbin command -v "$tool" >/dev/null \
        || e2e_skip "$tool is not installed"
done
PATH=$PATH:/usr/sbin:/sbin
[ -c /dev/fuse ] || e2e_skip "there is no /dev/fuse"
faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -r "$faketime" ] || e2e_skip "libfaketime is missing"
e2e_setup "$1"

mounts=()
loops=()
sticks_cleanup() {
    local status=$?
    if [ -n "${program_pid:-}" ] && e2e_running; then
        kill -CONT "$program_pid" 2>/dev/null || true
        kill -KILL "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
        program_pid=
    fi
    local at
    for at in "${mounts[@]}"; do
        fusermount -u "$at" 2>/dev/null || fusermount -uz "$at" 2>/dev/null || true
    done
    for at in "${loops[@]}"; do
        losetup -d "$at" 2>/dev/null || true
    done
    (exit "$status")
    e2e_cleanup
}
trap sticks_cleanup EXIT

# mount_stick KIND: a fresh image of that file system mounted at $work/KIND; sets $stick.
mount_stick() {
    local kind=$1 image=$work/$1.img
    stick=$work/$kind
    mkdir "$stick"
    truncate -s 512M "$image"
    case $kind in
    fat)
        mkfs.fat -F 32 "$image" >"$work/mkfs.log" 2>&1 || e2e_fail "mkfs.fat: $(cat "$work/mkfs.log")"
        fusefat -o rw+ "$image" "$stick" >"$work/fuse-$kind.log" 2>&1 \
            || e2e_skip "fusefat could not mount a FAT image: $(cat "$work/fuse-$kind.log")"
        ;;
    exfat)
        mkfs.exfat "$image" >"$work/mkfs.log" 2>&1 || e2e_fail "mkfs.exfat: $(cat "$work/mkfs.log")"
        # exfat-fuse takes a block device only when run as root.
        local loop
        loop=$(losetup -f --show "$image" 2>"$work/fuse-$kind.log") \
            || e2e_skip "no loop device for an exFAT image: $(cat "$work/fuse-$kind.log")"
        loops+=("$loop")
        mount.exfat-fuse "$loop" "$stick" >"$work/fuse-$kind.log" 2>&1 \
            || e2e_skip "exfat-fuse could not mount an exFAT image: $(cat "$work/fuse-$kind.log")"
        ;;
    esac
    mounts+=("$stick")
    mountpoint -q "$stick" || e2e_skip "the $kind image is not mounted"
}

staging_there() {
    compgen -G "$archive/.lumidary-saving.*" >/dev/null
}

# The day's file as the add screen writes an entry in front of what it held.
entry_bytes() {
    local header=$1 text=$2 old=$3
    {
        printf '%s\r\n' "$header"
        cp1251 "$text"
        printf '\r\n\r\n'
        cat "$old"
    }
}

# add_entry TEXT: starts the program, writes TEXT as an entry and ends it; $day is the day file.
add_entry() {
    e2e_start
    e2e_go addnote
    e2e_enter Text1 "$1"
    e2e_click 0
    e2e_screen news
    e2e_click 0
    e2e_screen Form1
    e2e_click 3
    e2e_expect_end
    local days=("$archive"/*)
    day=${days[0]}
}

stick_walk() {
    local kind=$1
    mount_stick "$kind"
    local folder=$stick/Lumidary
    mkdir "$folder"
    cp -r "$prefix/." "$folder/"
    export E2E_PROGRAM=$folder/lumidary
    archive=$folder/date/notes/archive
    local ini=$folder/lumidary.ini

    # The password, set in a new settings file, then again in the one that is there.
    rm -f "$ini"
    local password
    for password in 654321 24680; do
        printf '%s\n' "$password" | "$folder/lumidary-passwd" >"$work/passwd.log" 2>&1 \
            || e2e_fail "$kind: lumidary-passwd failed: $(cat "$work/passwd.log")"
        grep -q '^hash=' "$ini" || e2e_fail "$kind: no hash in lumidary.ini"
    done
    e2e_password=24680

    # Two entries on one day: the second replaces the day file.
    : >"$work/empty"
    add_entry "Первая запись"
    cp "$day" "$work/day1"
    add_entry "Вторая запись"
    grep -c $'^\\[' "$day" | grep -qx 2 || e2e_fail "$kind: the day holds $(od -c "$day" | head)"
    [ "$(tail -c 4 "$work/day1" | od -An -c | tr -d ' ')" = '\r\n\r\n' ] \
        || e2e_fail "$kind: the first entry did not end its day file"
    cmp -s <(tail -c "$(stat -c %s "$work/day1")" "$day") "$work/day1" \
        || e2e_fail "$kind: the second entry did not keep the first"

    # The editor rewrites the day.
    e2e_start
    e2e_go EditNote
    e2e_enter Text1 "Правка"
    e2e_click 0
    e2e_screen readnote
    e2e_click 1
    e2e_screen Form1
    e2e_click 3
    e2e_expect_end
    grep -q "$(cp1251 Правка)" "$day" || e2e_fail "$kind: the edit was not saved"

    # The note, made and then replaced.
    local note=$folder/date/notes/note
    e2e_start
    e2e_go lumidary
    e2e_enter Text1 "Заметка"
    e2e_click 0
    wait_for 5 "the note to be saved" test -s "$note"
    e2e_enter Text1 " вторая"
    e2e_click 0
    { cp1251 "Заметка вторая"; printf '\r\n'; } >"$work/note"
    wait_for 5 "the note to be saved again" cmp -s "$note" "$work/note"
    e2e_click 2
    e2e_screen Form1
    e2e_click 3
    e2e_expect_end

    # The password program killed while it writes a large settings file: the file is as it was.
    local kept=$work/ini
    cp "$ini" "$kept"
    rm "$ini"
    { cat "$kept"; printf '; '; head -c 100000000 /dev/zero | tr '\0' 'x'; printf '\n'; } >"$ini"
    local before
    before=$(md5sum <"$ini")
    printf '13579\n' | "$folder/lumidary-passwd" >"$work/passwd.log" 2>&1 &
    local passwd=$!
    settings_staged() {
        compgen -G "$folder/.lumidary-saving.lumidary.ini.*" >/dev/null
    }
    wait_for 20 "the settings' staging file" settings_staged
    kill -STOP "$passwd"
    # Stopped before its file took the name (else it outran the check, and wrote it whole).
    if settings_staged; then
        kill -KILL "$passwd"
        wait "$passwd" 2>/dev/null || true
        [ "$(md5sum <"$ini")" = "$before" ] \
            || e2e_fail "$kind: the killed password program changed lumidary.ini"
    else
        kill -CONT "$passwd"
        wait "$passwd" || e2e_fail "$kind: lumidary-passwd failed: $(cat "$work/passwd.log")"
    fi
    rm -f "$folder"/.lumidary-saving.lumidary.ini.* "$ini"
    cp "$kept" "$ini"

    # An entry in front of a large day, its save stopped while its staging file is written.
    # Written anew: fusefat cannot cut a file short.
    rm "$day"
    head -c 150000000 /dev/zero | tr '\0' 'x' >"$day"
    printf '\r\n' >>"$day"
    before=$(md5sum <"$day")
    e2e_start
    e2e_go addnote
    e2e_enter Text1 "Прерванная запись"
    e2e_click 0
    wait_for 20 "the save's staging file" staging_there
    kill -STOP "$program_pid"
    local saving=$program_pid
    local staged
    staged=$(basename "$(compgen -G "$archive/.lumidary-saving.*" | head -n 1)")

    # A second copy starts meanwhile, its clock two minutes on: the save is not its to sweep.
    program_pid=
    e2e_start LD_PRELOAD="$faketime" FAKETIME=+2m FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1
    local second=$program_pid menu=
    menu_shown() {
        menu=$(e2e_windows | awk -F '\t' '$3 == "Lumidary 1.0 (1050)" { print $1 }')
        [ -n "$menu" ]
    }
    wait_for 10 "the second copy's main menu" menu_shown
    "$xclose" "$menu"
    wait_for 10 "the second copy to end" e2e_ended
    wait "$second" || e2e_fail "$kind: the second copy ended with status $?"
    [ -e "$archive/$staged" ] || e2e_fail "$kind: the second copy removed a save's staging file"

    # The stopped save is killed: the day is as it was, and the next start sweeps what it left.
    kill -KILL "$saving"
    wait "$saving" 2>/dev/null || true
    program_pid=
    [ "$(md5sum <"$day")" = "$before" ] || e2e_fail "$kind: the killed save changed the day"
    e2e_start
    e2e_screen Form1
    wait_for 10 "the staging file to be swept" eval '! staging_there'
    e2e_click 3
    e2e_expect_end
    [ "$(md5sum <"$day")" = "$before" ] || e2e_fail "$kind: the sweep changed the day"
    unset E2E_PROGRAM
}

stick_walk fat
stick_walk exfat
