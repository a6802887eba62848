#!/usr/bin/env bash
# A kill table: the program is killed (SIGKILL) at a random moment while a real window is typed
# into, on each writing screen. The next start asks whether to put the text back, and "Да" (here
# Enter) gives back, byte for byte, everything typed up to two seconds before the kill; no other
# screen asks anything, and leaving by the back item takes the draft away. Last, a draft write
# held by a disk that stopped answering does not hold the program's end.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
xclose=$2
shim=$3
drafts=$prefix/date/notes/drafts

# The editor works on this day and the notepad on this note; typing goes at their ends.
day=$'[10:00:00]\nПервая запись'
cp1251 "$day" >"$prefix/date/notes/archive/001. 01.04.2012"
printf '\r\n' >>"$prefix/date/notes/archive/001. 01.04.2012"
note='Список дел'
cp1251 "$note" >"$prefix/date/notes/note"
printf '\r\n' >>"$prefix/date/notes/note"

declare -A draft_file=([addnote]=entry [EditNote]=edit [lumidary]=note)
declare -A base=([addnote]="" [EditNote]="$day" [lumidary]="$note")
declare -A back_item=([addnote]=1 [EditNote]=1 [lumidary]=2)
declare -A back_to=([addnote]=Form1 [EditNote]=readnote [lumidary]=Form1)
declare -A other=([addnote]=lumidary [EditNote]=addnote [lumidary]=EditNote)

# The question: a window titled "Lumidary" beside the screen, of another size than the screen.
question_shown() {
    local screen_size
    screen_size=$(e2e_screen_line "$1" | cut -d + -f 1)
    e2e_windows | awk -F '\t' -v size="$screen_size" '
        $3 == "Lumidary" && index($2, size "+") != 1 { found = 1 } END { exit !found }'
}

# Walks a fresh start to the screen, up to the moment it has been shown, without waiting for it
# to stand alone: the question may come at once.
reach() {
    case $1 in
    lumidary)
        e2e_screen Form1
        e2e_click 4
        ;;
    addnote)
        e2e_go PassForm
        e2e_click Text1
        xdotool type --clearmodifiers -- "$e2e_password"
        e2e_click 0
        ;;
    EditNote)
        e2e_go readnote
        e2e_click_first_day_file
        e2e_click Picture1
        ;;
    esac
}

now() {
    date +%s.%N
}

rounds=${E2E_DRAFT_ROUNDS:-2}
for screen in addnote EditNote lumidary; do
    for ((round = 1; round <= rounds; ++round)); do
        e2e_start
        e2e_go "$screen"
        # Letters outside the keyboard's map are typed and checked first; the letters typed
        # while the kill comes are plain ones, which no remapping can garble.
        lead="Черновик $round: "
        e2e_enter Text1 "$lead"
        : >"$work/typed"
        : >"$work/killed"
        delay=$(awk -v r="$RANDOM" 'BEGIN { printf "%.2f", 2.5 + r / 32767 * 4 }')
        (
            sleep "$delay"
            now >"$work/killed"
            kill -KILL "$program_pid"
        ) &
        killer=$!
        piece=0
        while e2e_running && [ ! -s "$work/killed" ] && ((piece < 200)); do
            text="w$piece "
            xdotool type --clearmodifiers --delay 30 -- "$text"
            printf '%s %s\n' "$(now)" "$text" >>"$work/typed"
            piece=$((piece + 1))
        done
        wait "$killer"
        wait_for 10 "the killed program to go" e2e_ended
        wait "$program_pid" 2>/dev/null || true
        program_pid=
        killed_at=$(cat "$work/killed")
        # What was typed two seconds or more before the kill, and all that was typed at all.
        required=$(awk -v limit="$killed_at" '$1 <= limit - 2 { printf "%s ", $2 }' "$work/typed")
        typed_all=$(awk '{ printf "%s ", $2 }' "$work/typed")
        [ -n "$required" ] || e2e_fail "$screen: nothing was typed two seconds before the kill"

        e2e_start
        reach "$screen"
        wait_for 10 "$screen to ask whether to put the draft back" question_shown "$screen"
        xdotool key --clearmodifiers Return
        e2e_screen "$screen"
        e2e_click Text1
        e2e_read_box
        start=${base[$screen]}$lead
        [[ $box_text == "$start"* ]] \
            || e2e_fail "$screen, round $round: the draft put back begins '${box_text:0:60}'"
        got=${box_text#"$start"}
        [[ $typed_all == "$got"* ]] \
            || e2e_fail "$screen, round $round: the draft holds '$got', which was never typed as such"
        ((${#got} >= ${#required})) \
            || e2e_fail "$screen, round $round: killed ${delay}s in, the draft holds '$got'; two seconds before, '$required' was typed"
        echo "$screen, round $round: killed ${delay}s in, ${#got} letters back of ${#typed_all}, ${#required} due"

        # Left on purpose: the draft goes, and another writing screen asks nothing.
        e2e_click "${back_item[$screen]}"
        e2e_screen "${back_to[$screen]}"
        wait_for 5 "the draft of $screen to go" test ! -e "$drafts/${draft_file[$screen]}"
        "$xclose" "$win"
        e2e_expect_end
        e2e_start
        reach "${other[$screen]}"
        e2e_screen "${other[$screen]}"
        sleep 1.5
        ! question_shown "${other[$screen]}" || e2e_fail "${other[$screen]} offered a draft after $screen was killed"
        "$xclose" "$win"
        e2e_expect_end
    done
done
[ -z "$(ls -A "$drafts")" ] || e2e_fail "drafts left behind: $(ls -A "$drafts")"

# The draft's write stalls as it syncs the drafts folder (opened in date/notes, as a dead stick
# would hold it for 30 s); "Да" to the close box still ends the program within a few seconds.
rm -f "$work/armed" "$work/stalls"
e2e_start LD_PRELOAD="$shim" LUMIDARY_STALL_FOLDER="$prefix/date/notes" LUMIDARY_STALL_CALLS=open \
    LUMIDARY_STALL_SECONDS=30 LUMIDARY_STALL_ARMED="$work/armed" LUMIDARY_STALL_LOG="$work/stalls"
e2e_go lumidary
touch "$work/armed"
e2e_enter Text1 "Stalled"
wait_for 10 "the draft's write to stall" grep -qs "^open .*/date/notes/drafts$" "$work/stalls"
"$xclose" "$win"
wait_for 10 "the close box to ask before dropping the note" e2e_box_shown
from=$SECONDS
xdotool key --clearmodifiers Tab space
wait_for 10 "the program to end with its draft write held" e2e_ended
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || e2e_fail "the program ended with status $status while its draft write was held"
echo "ended $((SECONDS - from)) s after \"Да\" with the draft write held"
