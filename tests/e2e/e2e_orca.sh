#!/usr/bin/env bash
# What a real screen reader says as the diary is walked from the keyboard: Orca on a session and
# accessibility bus of the test's own, its speech written to its debug log instead of spoken. It
# names each window by its title, the labels as buttons and the boxes by their names; it reads the
# greeting, the after-save text and the editor's warning as their screens appear, and hears the
# notepad saved; it names the day file a find's match lies in, and says once when the find went
# round past the oldest day; the clock says nothing; and no character of the typed password is
# ever spoken.
set -euo pipefail
# shellcheck source=tests/e2e/atspi.sh
source "$(dirname "$0")/atspi.sh"
[ -x /usr/bin/orca ] || e2e_skip "orca is not installed"
/usr/bin/python3 -c "import orca.debug" 2>/dev/null || e2e_skip "Orca's Python modules do not load"
e2e_setup "$1"

# A password whose letters nothing else in the walk types or shows.
e2e_password=qzjvkx
said=$(printf '%s\n' "$e2e_password" | "$prefix/lumidary-passwd" 2>&1) \
    || e2e_fail "the password program refused: $said"

day=$prefix/date/notes/archive/"001. 01.02.2020"
printf '[10:00:00]\r\nold\r\n' >"$day"

# Orca may take its time over a polite end; it is not waited for longer than a second.
stop_helpers() {
    local pid
    for pid in ${orca_pid:-} ${bus_pid:-}; do
        kill "$pid" 2>/dev/null || continue
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    done
}
# e2e_cleanup takes the test's status from $?, and errexit must not end the trap before it.
trap 'status=$?; set +e; stop_helpers; (exit "$status"); e2e_cleanup' EXIT

# The accessibility bus keeps its socket in the test's own runtime folder.
XDG_RUNTIME_DIR="$work/runtime" /usr/libexec/at-spi-bus-launcher --launch-immediately \
    >"$work/bus.log" 2>&1 &
bus_pid=$!
disown "$bus_pid"

# Orca writes its debug output through a buffer; flushed after every line, the test reads what
# it said as it says it. Nor does it refuse to start because some other Orca runs on the machine:
# this one has a session of its own.
cat >"$work/orca-run.py" <<'PY'
import runpy
import sys

from orca import debug

_println = debug.println


def println(*args, **kwargs):
    _println(*args, **kwargs)
    if debug.debugFile:
        debug.debugFile.flush()


debug.println = println
launcher = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")
launcher["otherOrcas"] = lambda: []
sys.argv = ["orca"] + sys.argv[1:]
sys.exit(launcher["main"]())
PY
# Nothing answers at the speech server's address and none may be started there: without a sound
# card a real one takes the first utterance and never the next.
(
    cd "$work/home" || exit
    exec env HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
        XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
        LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 \
        SPEECHD_ADDRESS="unix_socket:$work/runtime/no-speech" SPEECHD_CMD=/bin/false \
        /usr/bin/python3 "$work/orca-run.py" --debug-file "$work/orca.log"
) >"$work/orca.out" 2>&1 &
orca_pid=$!
# Both are ended by stop_helpers, with no word from the shell when that takes a SIGKILL.
disown "$orca_pid"
orca_ready() {
    grep -q 'ORCA: Startup complete' "$work/orca.log" 2>/dev/null
}
for _ in $(seq 300); do
    orca_ready && break
    kill -0 "$orca_pid" 2>/dev/null \
        || e2e_skip "Orca cannot start here: $(tail -n 5 "$work/orca.out" | tr '\n' ' ')"
    sleep 0.1
done
orca_ready || e2e_skip "Orca did not start within 30 s: $(tail -n 5 "$work/orca.out" | tr '\n' ' ')"

# Every utterance, one a line, in order.
speech() {
    sed -n "s/^[0-9:.]* - SPEECH OUTPUT: '\(.*\)' \?{.*$/\1/p" "$work/orca.log"
}

# heard TEXT: waits until Orca says something that holds TEXT, after all it said that an earlier
# check took.
said_before=0
said_after() {
    local at
    at=$(speech | tail -n "+$((said_before + 1))" | grep -n -F -m 1 -- "$1" | cut -d : -f 1)
    [ -n "$at" ] || return 1
    said_before=$((said_before + at))
}
heard() {
    local deadline=$((SECONDS + 15))
    until said_after "$1"; do
        ((SECONDS < deadline)) || e2e_fail "Orca never said '$1'; after the last thing checked it said:
$(speech | tail -n "+$((said_before + 1))" | sed 's/^/  /')"
        sleep 0.1
    done
}

key() {
    xdotool key --clearmodifiers "$@"
}

e2e_point_away
e2e_start

e2e_screen Form1
heard "${screen_title[Form1]}"
key Tab
heard "Добавить запись в ежедневник"
for item in "Посмотреть записи в ежедневнике" "Блокнот" "Сайт автора" "Выйти"; do
    key Down
    heard "$item"
done
key Up Up Up Up
heard "Добавить запись в ежедневник"
key Return

e2e_screen PassForm
heard "${screen_title[PassForm]}"
heard "Пароль"
xdotool type --clearmodifiers --delay 100 -- "$e2e_password"
key Tab
heard "Я ввёл и готов проследовать дальше."
key Return

e2e_screen addnote
heard "${screen_title[addnote]}"
heard "Здравствуй. Сегодня $(LC_ALL=ru_RU.UTF-8 date +%d.%m.%Y) и ты ещё не написал ни единой записи."
heard "Текст записи"
on_addnote=$said_before
xdotool type --clearmodifiers --delay 100 -- "test"
key ctrl+s

e2e_screen news
heard "Спасибо за использование Lumidary, Ваша запись добавляется и Вы уже можете выбрать куда хотели бы перейти."
ticks=$(speech | sed -n "$((on_addnote + 1)),${said_before}p" | grep -E '\[[0-9]{2}:[0-9]{2}:[0-9]{2}\]' || true)
[ -z "$ticks" ] || e2e_fail "Orca read the clock out: $ticks"
key Tab
heard "На стартовую страницу"
key Down
heard "Я хочу посмотреть свою запись"
key Return

e2e_screen readnote
heard "${screen_title[readnote]}"
heard "Файлы по датам"
key Down
heard "001. 01.02.2020"
key Tab
heard "Текст дня"
key Tab
heard "Редактировать запись"
key Return

e2e_screen EditNote
heard "${screen_title[EditNote]}"
heard "Вы редактируете заранее уже сохраненную запись, если не хотите ничего изменять, то просто нажмите вернуться, но если Вы сохраните что-то изменив, то возвратить оригинал текста уже будет невозможно."
heard "Текст дня"
key Tab
heard "Я удовлетворен и готов сохранить изменения."
key Down
heard "Я не уверен, что верно поступаю, и хочу вернуться."
key Return

e2e_screen readnote
heard "${screen_title[readnote]}"
# The match is selected while the find box still has the focus; the list takes it back after.
key ctrl+f
wait_for 10 "the find box" e2e_box_shown
heard "Lumidary диалог"
xdotool type --clearmodifiers --delay 100 -- "old"
key Return
e2e_screen readnote
heard "Файлы по датам"
heard "001. 01.02.2020"
# The only other match is the one shown: found again after every other day file.
key F3
heard "Поиск дошёл до самого старого дня и продолжен с самого нового."
rounds=$(speech | grep -c -F -- "Поиск дошёл до" || true)
[ "$rounds" -eq 1 ] || e2e_fail "Orca said $rounds times that the find went round, not once"
key Tab Tab Tab
heard "Добавить запись"
key Down
heard "Вернуться"
key Return

e2e_screen Form1
heard "${screen_title[Form1]}"
key Tab Tab Tab
heard "Блокнот"
key Return
e2e_screen lumidary
heard "${screen_title[lumidary]}"
heard "Блокнот"
xdotool type --clearmodifiers --delay 100 -- "note"
key ctrl+s
heard "Блокнот сохранён."
key Tab
heard "Сохранить и продолжить."
key Return
heard "Блокнот сохранён."
key Down Down
heard "Вернуться."
key Return

e2e_screen Form1
heard "${screen_title[Form1]}"
key shift+Tab
heard "Выйти"
key Return
e2e_expect_end

# Each screen's words were read once, as the screen appeared, and not again with its box.
for words in "Здравствуй." "Спасибо за использование Lumidary" "Вы редактируете заранее"; do
    times=$(speech | grep -c -F -- "$words" || true)
    [ "$times" -eq 1 ] || e2e_fail "Orca read '$words…' $times times, not once"
done

# Checked last, so that a leak shows as this one failure alone.
leaked=$(speech | grep -n "[$e2e_password]" || true)
[ -z "$leaked" ] || e2e_fail "Orca spoke characters of the typed password (each line: its number among the utterances, then what was said):
$leaked"
