# shellcheck shell=bash
# The real-window harness, sourced by tests/e2e/e2e_*.sh, tools/screenshots.sh and windows/walk:
# a freshly installed program folder, a private X server, and a user's pointer, keyboard and eyes.
#
# After e2e_setup: $work (scratch folder), $prefix (the installed Lumidary folder), $DISPLAY.
# After e2e_start: $program_pid. After e2e_screen: $win (window id), $win_x, $win_y (client
# area on the desktop).

# The harness counts letters, not bytes.
export LC_ALL=C.UTF-8

# The screens as a user meets them: title, client size in twips, and position in twips where the
# program chooses it.
declare -A screen_title=(
    [Form1]="Lumidary 1.0 (1050)"
    [PassForm]="Lumidary#ChangePassLogin"
    [addnote]="Lumidary. Добавление записи в ежедневник."
    [news]="Lumidary"
    [readnote]="Lumidary. Чтение записей ежедневника."
    [EditNote]="Lumidary. Редактирование записи."
    [lumidary]="Lumidary"
)
declare -A screen_twips=(
    [Form1]="4455 3660 5115 3885"
    [PassForm]="4455 2340 4230 3660"
    [addnote]="5775 5760 3795 2790"
    [news]="4560 2130 4455 4320"
    [readnote]="6615 5880 3345 2790"
    [EditNote]="5790 6150 3135 2580"
    [lumidary]="5550 7170"
)
# Controls the tests point at or read: left, top, width, height in twips, within the screen.
declare -A rect=(
    [Form1.Image1]="240 120 3975 1095"
    [Form1.Label3]="240 3360 3975 255"
    [Form1.0]="240 1200 3975 255"
    [Form1.1]="240 1560 3975 255"
    [Form1.4]="240 1920 3975 255"
    [Form1.2]="240 2280 3975 255"
    [Form1.3]="240 2640 3975 255"
    [PassForm.Label2]="220 240 4035 435"
    [PassForm.Text1]="240 720 3975 375"
    [PassForm.0]="240 1200 3975 255"
    [PassForm.1]="240 1560 3975 255"
    [addnote.Label3]="240 120 5295 855"
    [addnote.Label2]="240 1080 5295 255"
    [addnote.Text1]="240 1320 5295 3375"
    [addnote.0]="240 4920 5295 255"
    [addnote.1]="240 5280 5295 255"
    [news.Label3]="240 240 4095 855"
    [news.0]="120 1200 4335 255"
    [news.1]="120 1560 4335 255"
    [readnote.Frame1]="120 120 1695 4935"
    [readnote.File1]="240 360 1455 4575"
    [readnote.Text1]="1920 240 4575 5535"
    [readnote.Picture1]="1950 5270 315 480"
    [readnote.Text2]="2280 5280 4095 525"
    [readnote.0]="120 5160 1575 255"
    [readnote.1]="120 5520 1575 255"
    [EditNote.Label3]="120 120 5535 615"
    [EditNote.Text1]="240 960 5295 4335"
    [EditNote.0]="240 5400 5295 255"
    [EditNote.1]="240 5760 5295 255"
    [lumidary.Text1]="120 120 5295 5775"
    [lumidary.0]="120 6000 5295 255"
    [lumidary.1]="120 6360 5295 255"
    [lumidary.2]="120 6720 5295 255"
)

# Device pixels of a length in twips; e2e_scale is the desktop's whole-number scale factor.
e2e_scale=1
px() {
    echo $((($1 + 7) / 15 * e2e_scale))
}

e2e_fail() {
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        echo "visible windows:" >&2
        e2e_windows | sed 's/^/  /' >&2 || true
    fi
    if [ -s "${work:-}/program.log" ]; then
        echo "program output:" >&2
        sed 's/^/  /' "$work/program.log" >&2
    fi
    exit 1
}

e2e_skip() {
    echo "SKIP: $*" >&2
    exit 77
}

# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds, or fails the test.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        ((SECONDS < deadline)) || e2e_fail "timed out after ${seconds}s waiting for $what"
        sleep 0.05
    done
}

e2e_require() {
    local tool
    for tool in cmake Xvfb xdotool xwininfo xprop xclip import convert iconv; do
        command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
    done
    locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$' || e2e_skip "locale ru_RU.UTF-8 is missing"
}

e2e_cleanup() {
    local status=$?
    if [ -n "${program_pid:-}" ] && e2e_running; then
        kill "$program_pid" 2>/dev/null || true
    fi
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    if [ -n "${E2E_KEEP:-}" ]; then
        echo "kept $work" >&2
    else
        rm -rf "$work"
    fi
    exit "$status"
}

# e2e_setup BUILD_DIR: installs the build into a fresh folder and starts a private X server.
e2e_setup() {
    local build=$1
    e2e_require
    work=$(mktemp -d "${TMPDIR:-/tmp}/lumidary-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    prefix=$work/Lumidary
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" || e2e_fail "install failed"
    mkdir -p "$work/home"
    mkdir -m 700 "$work/runtime"
    e2e_fake_opener
    e2e_start_x
}

# Stands in for the desktop's opener in $work/bin: records the address handed over in
# $work/opened and opens nothing.
e2e_fake_opener() {
    mkdir -p "$work/bin"
    cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened"
EOF
    chmod +x "$work/bin/xdg-open"
}

# A private X server on a display of its own, drawn from a wide range rather than the lowest free
# one, so that a display another test's server has only just left is not taken up at once. The
# server must not reset when its last client goes: the next run of the program would be refused.
# Sets $DISPLAY, and $root_window, which e2e_windows leaves out.
e2e_start_x() {
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        : >"$work/display"
        Xvfb ":$((RANDOM % 800 + 100))" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
            3>"$work/display" >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        while [ ! -s "$work/display" ] && kill -0 "$xvfb_pid" 2>/dev/null; do
            sleep 0.05
        done
        if [ -s "$work/display" ]; then
            DISPLAY=:$(head -n 1 "$work/display")
            export DISPLAY
            root_window=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
            root_window=$((root_window))
            return 0
        fi
        wait "$xvfb_pid" 2>/dev/null || true
    done
    e2e_fail "no X server would start: $(cat "$work/xvfb.log")"
}

# e2e_start [NAME=VALUE...]: starts the installed program as a Russian-speaking user would,
# from their home folder, with the desktop's settings given (a theme, a scale) and no others.
# E2E_PROGRAM names another program file to start (a moved copy).
e2e_start() {
    (
        cd "$work/home" || exit
        exec env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_FONT_DPI \
            -u XDG_CURRENT_DESKTOP -u QT_QPA_PLATFORMTHEME -u GTK_THEME \
            HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" PATH="$work/bin:$PATH" \
            LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb "$@" \
            "${E2E_PROGRAM:-$prefix/lumidary}"
    ) >"$work/program.log" 2>&1 &
    program_pid=$!
}

# A process that has ended but was not yet waited for is a zombie; that counts as ended.
e2e_running() {
    [ -r "/proc/$program_pid/stat" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$program_pid/stat"
}

e2e_ended() {
    ! e2e_running
}

# The program ended on its own, and ended well.
e2e_expect_end() {
    wait_for 10 "the program to end" e2e_ended
    local status=0
    wait "$program_pid" || status=$?
    program_pid=
    [ "$status" -eq 0 ] || e2e_fail "the program ended with status $status"
}

# Visible top-level windows, one a line: id, then WIDTHxHEIGHT+LEFT+TOP of the client area, then
# the title, separated by tabs.
e2e_windows() {
    local id info title
    for id in $(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null); do
        [ "$id" != "$root_window" ] || continue
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        grep -q 'Map State: IsViewable' <<<"$info" || continue
        title=$(LC_ALL=C.UTF-8 xprop -id "$id" -notype _NET_WM_NAME 2>/dev/null \
            | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
        awk -v id="$id" -v title="$title" '
            /Absolute upper-left X:/ { x = $NF }
            /Absolute upper-left Y:/ { y = $NF }
            /^ *Width:/ { w = $NF }
            /^ *Height:/ { h = $NF }
            END { printf "%s\t%dx%d+%d+%d\t%s\n", id, w, h, x, y, title }' <<<"$info"
    done
}

# The screen's window as it must look: its title, its size, and its place where it has one.
e2e_screen_line() {
    local name=$1
    local -a twips
    read -r -a twips <<<"${screen_twips[$name]}"
    local size
    size="$(px "${twips[0]}")x$(px "${twips[1]}")"
    if [ ${#twips[@]} -eq 4 ]; then
        printf '%s+%s+%s\t%s\n' "$size" "$(px "${twips[2]}")" "$(px "${twips[3]}")" \
            "${screen_title[$name]}"
    else
        printf '%s+*\t%s\n' "$size" "${screen_title[$name]}"
    fi
}

e2e_only_screen_is() {
    local expected=$1 listing
    listing=$(e2e_windows)
    [ "$(wc -l <<<"$listing")" -eq 1 ] || return 1
    # shellcheck disable=SC2053 # the expected line may hold a wildcard for the position
    [[ "$(cut -f 2- <<<"$listing")" == $expected ]]
}

# e2e_screen NAME: waits until NAME is the one visible window, with its title, size and place.
e2e_screen() {
    local name=$1 expected
    expected=$(e2e_screen_line "$name")
    wait_for 10 "$name alone on the desktop as '$expected'" e2e_only_screen_is "$expected"
    local geometry
    read -r win geometry _ <<<"$(e2e_windows)"
    win_x=$(cut -d + -f 2 <<<"$geometry")
    win_y=$(cut -d + -f 3 <<<"$geometry")
    current=$name
}

# e2e_move X Y: the pointer to a point of the desktop. Waiting for the pointer to arrive would
# wait forever where it already is.
e2e_move() {
    [ "$(xdotool getmouselocation --shell | sed -n 's/^[XY]=//p' | paste -sd ' ')" = "$1 $2" ] \
        || xdotool mousemove --sync "$1" "$2"
}

# e2e_point CONTROL: the pointer to the middle of a control of the current screen, where
# CONTROL is a key of rect without the screen ("0" for item 0, "Text1").
e2e_point() {
    local -a r
    read -r -a r <<<"${rect[$current.$1]}"
    local x=$((win_x + $(px "${r[0]}") + $(px "${r[2]}") / 2))
    local y=$((win_y + $(px "${r[1]}") + $(px "${r[3]}") / 2))
    e2e_move "$x" "$y"
}

e2e_click() {
    e2e_point "$1"
    xdotool click 1
}

# The pointer well away from every screen, so nothing is under it.
e2e_point_away() {
    e2e_move 1270 1010
}

# e2e_pixels X Y [X Y ...]: colours (RRGGBB) of points of the current screen's client area.
e2e_pixels() {
    local format=""
    while [ $# -gt 0 ]; do
        format+="%[hex:p{$1,$2}] "
        shift 2
    done
    import -window "$win" png:- 2>/dev/null | convert png:- -format "${format% }" info:
}

# e2e_items N: the background colour of items 0 to N-1 of the current screen, in index order,
# sampled inside each item's border.
e2e_items() {
    local -a points=() r
    local i
    for ((i = 0; i < $1; ++i)); do
        read -r -a r <<<"${rect[$current.$i]}"
        points+=($(($(px "${r[0]}") + 4)) $(($(px "${r[1]}") + 4)))
    done
    e2e_pixels "${points[@]}"
}

e2e_items_are() {
    local count=$1
    shift
    [ "$(e2e_items "$count")" = "$*" ]
}

# e2e_expect_items N COLOUR...: waits until the items show these background colours.
e2e_expect_items() {
    local count=$1
    shift
    wait_for 5 "items of $current to be $* (they are $(e2e_items "$count"))" \
        e2e_items_are "$count" "$@"
}

# e2e_darkest CONTROL [INSET]: the darkest grey (0 black to 1 white) within a control of the
# current screen, leaving INSET pixels of its border out (a text box's frame).
e2e_darkest() {
    local -a r
    local inset=${2:-0}
    read -r -a r <<<"${rect[$current.$1]}"
    import -window "$win" png:- 2>/dev/null \
        | convert png:- -crop "$(($(px "${r[2]}") - 2 * inset))x$(($(px "${r[3]}") - 2 * inset))+$(($(px "${r[0]}") + inset))+$(($(px "${r[1]}") + inset))" \
            +repage -colorspace Gray -format '%[fx:minima]' info:
}

# e2e_expect_dark CONTROL [INSET [LIMIT]]: waits until the control shows text darker than LIMIT
# (0.3 unless given) on its background.
e2e_expect_dark() {
    local limit=${3:-0.3}
    dark_enough() {
        awk -v v="$(e2e_darkest "$1" "$2")" -v limit="$limit" 'BEGIN { exit !(v < limit) }'
    }
    wait_for 5 "$current.$1 to show dark text (its darkest grey is $(e2e_darkest "$1" "${2:-0}"))" \
        dark_enough "$1" "${2:-0}"
}

# e2e_grab CONTROL FILE: the pixels of one control of the current screen, as a PPM picture: no
# time stamps in it, so two grabs are equal when the control looked the same.
e2e_grab() {
    local -a r
    read -r -a r <<<"${rect[$current.$1]}"
    import -window "$win" png:- 2>/dev/null \
        | convert png:- -crop "$(px "${r[2]}")x$(px "${r[3]}")+$(px "${r[0]}")+$(px "${r[1]}")" \
            +repage "ppm:$2"
}

# e2e_read_box: the whole text of the focused text box into $box_text, through the clipboard,
# with its line breaks as "\n" and every trailing one kept.
e2e_read_box() {
    printf '' | xclip -selection clipboard
    xdotool key --clearmodifiers ctrl+a ctrl+c
    box_text=$(xclip -selection clipboard -o 2>/dev/null && echo .)
    box_text=${box_text%.}
}

# e2e_type TEXT: types text into the focused control; a line break is the Return key.
e2e_type() {
    local line first=1
    while IFS= read -r line || [ -n "$line" ]; do
        [ $first -eq 1 ] || xdotool key --clearmodifiers Return
        first=0
        # Letters outside the keyboard map are typed by remapping a key on the fly; slower
        # typing gives the program time to see each new map.
        [ -z "$line" ] || xdotool type --clearmodifiers --delay 40 -- "$line"
    done <<<"$1"
}

# e2e_enter CONTROL TEXT: clicks into a text box and types TEXT at its end, a few letters at a
# time. Letters outside the keyboard map are typed by remapping a key on the fly, and a busy
# program may read such a key with the wrong map; so the box is read back after every piece,
# and a garbled piece is rubbed out and typed again.
e2e_enter() {
    local control=$1 text=$2 before typed="" piece extra tries=0
    e2e_click "$control"
    e2e_read_box
    before=$box_text
    while [ -n "$text" ]; do
        piece=${text:0:6}
        xdotool key --clearmodifiers ctrl+End
        e2e_type "$piece"
        e2e_read_box
        if [ "$box_text" = "$before$typed$piece" ]; then
            typed+=$piece
            text=${text:${#piece}}
            continue
        fi
        ((++tries <= 10)) || e2e_fail "could not type into $current.$control: it holds '$box_text'"
        [[ $box_text == "$before$typed"* ]] \
            || e2e_fail "typing into $current.$control changed what it held: '$box_text'"
        extra=$((${#box_text} - ${#before} - ${#typed}))
        xdotool key --clearmodifiers ctrl+End
        ((extra == 0)) || xdotool key --clearmodifiers --repeat "$extra" --repeat-delay 20 BackSpace
    done
    # Reading the box selected all of it; the caret goes back to the end.
    xdotool key --clearmodifiers ctrl+End
}

# Names, sizes and checksums of everything in the program folder, to show nothing was written.
e2e_snapshot() {
    (
        cd "$prefix" || exit
        find . -printf '%y %p %s\n' | LC_ALL=C sort
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum
    )
}

# e2e_expect_bytes FILE EXPECTED-FILE: the file on disk holds exactly these bytes.
e2e_expect_bytes() {
    [ -f "$1" ] || e2e_fail "$1 was not written"
    cmp -s "$1" "$2" || e2e_fail "$1 holds
$(od -c "$1" | head -20)
but should hold
$(od -c "$2" | head -20)"
}

# cp1251 TEXT: the text as the program's files hold it: Windows-1251 with CR LF line breaks.
cp1251() {
    printf '%s' "${1//$'\n'/$'\r\n'}" | iconv -f UTF-8 -t CP1251
}

# The access password as shipped.
e2e_password=${E2E_PASSWORD:-123456}

# e2e_click_at X Y: a click at a point of the current screen's client area, in pixels.
e2e_click_at() {
    e2e_move "$((win_x + $1))" "$((win_y + $2))"
    xdotool click 1
}

# e2e_go NAME: walks a freshly started program from its main menu to the screen NAME the way a
# user does. The editor is reached through the first day file in the reader's list.
e2e_go() {
    case $1 in
    Form1) e2e_screen Form1 ;;
    PassForm | lumidary)
        e2e_screen Form1
        e2e_click "$([ "$1" = PassForm ] && echo 0 || echo 4)"
        e2e_screen "$1"
        ;;
    addnote | readnote)
        e2e_go PassForm
        [ "$1" = addnote ] || {
            e2e_click 1
            e2e_screen Form1
            e2e_click 1
            e2e_screen PassForm
        }
        e2e_click Text1
        xdotool type --clearmodifiers -- "$e2e_password"
        e2e_click 0
        e2e_screen "$1"
        ;;
    news)
        e2e_go addnote
        e2e_enter Text1 "Запись, чтобы дойти до конца"
        e2e_click 0
        e2e_screen news
        ;;
    EditNote)
        e2e_go readnote
        e2e_click_first_day_file
        e2e_click Picture1
        e2e_screen EditNote
        ;;
    *) e2e_fail "no way to $1" ;;
    esac
}

# The first name in the reader's list.
e2e_click_first_day_file() {
    local -a r
    read -r -a r <<<"${rect[readnote.File1]}"
    e2e_click_at "$(($(px "${r[0]}") + 20))" "$(($(px "${r[1]}") + 8))"
}

e2e_box_shown() {
    box=$(e2e_windows | awk -F '\t' -v screen="$win" '$1 != screen && $3 == "Lumidary" { print $1 }')
    [ -n "$box" ] && [ "$(wc -l <<<"$box")" -eq 1 ]
}

# A message box in front of the current screen, titled with the application title, which the
# user then dismisses with Enter.
e2e_expect_message_box() {
    wait_for 10 "a message box in front of $current" e2e_box_shown
    xdotool key --clearmodifiers Return
    e2e_screen "$current"
}
