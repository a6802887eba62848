#!/usr/bin/env bash
# Renders the seven screens of the real program to docs/screens/<screen>.png, and the reader once
# more under a dark desktop theme: builds it, installs it into a scratch folder with a small
# sample diary, and walks it under a private X server.
#   tools/screenshots.sh [FOLDER]   into FOLDER instead, to compare two trees' pictures
set -euo pipefail
out=$(realpath -m "${1:-$(dirname "$0")/../docs/screens}")
cd "$(dirname "$0")/.."
source tools/deps.sh
lumidary_install_packages
# shellcheck source=tests/e2e/lib.sh
source tests/e2e/lib.sh

build_dir="build-screens"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" -j "$lumidary_jobs" >/dev/null
mkdir -p "$out"
e2e_setup "$build_dir"

# A sample diary: two earlier days, and a note.
archive=$prefix/date/notes/archive
day() {
    date -d "$1 days ago" +%d.%m.%Y
}
cp1251 $'[21:05:12]\nНачала вести ежедневник. Погода тёплая, на работе спокойно.\n\n\n' \
    >"$archive/001. $(day 3)"
cp1251 $'[22:40:03]\nВечером гуляли в парке, видели первых скворцов.\n\n[08:15:47]\nУтром пробежка, 5 км.\n\n\n' \
    >"$archive/002. $(day 1)"
cp1251 $'Купить:\n- хлеб\n- молоко\n- батарейки для часов\n\nПозвонить маме в субботу.' \
    >"$prefix/date/notes/note"

# grab FILE: the window as it stands, without the times a PNG would carry, so that two pictures
# of an unchanged screen are the same bytes.
grab() {
    import -window "$win" png:- 2>/dev/null \
        | convert png:- -strip -define png:exclude-chunks=date,time "$1"
}
same_twice() {
    grab "$work/a.png"
    grab "$work/b.png"
    cmp -s "$work/a.png" "$work/b.png"
}
# shot NAME: once the screen has stopped changing, its picture goes to the output folder.
shot() {
    e2e_point_away
    settled "$1"
}
# shot_pointing NAME CONTROL: the same with the pointer resting on a control.
shot_pointing() {
    e2e_point "$2"
    settled "$1"
}
settled() {
    wait_for 5 "$current to settle" same_twice
    mv "$work/a.png" "$out/$1.png"
    echo "$out/$1.png"
}

e2e_start
e2e_go Form1
shot Form1
shot_pointing Form1-pointer 4
e2e_click 0
e2e_screen PassForm
shot PassForm
e2e_click Text1
xdotool type --clearmodifiers -- "$e2e_password"
e2e_click 0
e2e_screen addnote
e2e_enter Text1 $'Сегодня написал первую запись в Lumidary.\nЗавтра — ещё одну.'
shot addnote
e2e_click 0
e2e_screen news
shot news
e2e_click 1
e2e_screen readnote
# The newest day file, the one just written, is the last in the list.
e2e_click_first_day_file
xdotool key --clearmodifiers End
shot readnote
e2e_click Picture1
e2e_screen EditNote
shot EditNote
e2e_click 1
e2e_screen readnote
e2e_click 1
e2e_screen Form1
e2e_click 4
e2e_screen lumidary
shot lumidary
e2e_click 2
e2e_screen Form1
e2e_click 3
e2e_expect_end

# The same reader under GTK's dark theme keeps the colours it was drawn with.
e2e_start QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
e2e_go readnote
e2e_click_first_day_file
xdotool key --clearmodifiers End
shot readnote-dark-theme
e2e_click 1
e2e_screen Form1
e2e_click 3
e2e_expect_end
