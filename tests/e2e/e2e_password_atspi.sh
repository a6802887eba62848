#!/usr/bin/env bash
# The password box as a screen reader meets it over a real AT-SPI bus: a listener hears every
# event while a password is typed, rubbed out, selected and deleted, and pasted; none carries one
# of its characters, yet each change is heard with its length. Asked for its text while it holds
# the password, the box answers with none of it.
set -euo pipefail
# shellcheck source=tests/e2e/atspi.sh
source "$(dirname "$0")/atspi.sh"
e2e_need_pyatspi
e2e_setup "$1"
secret=q7Z
# Qt speaks to the bus once a screen reader says it runs; here no screen reader does.
e2e_start QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_go PassForm

/usr/bin/python3 - "${screen_title[PassForm]}" "$secret" "$work/listening" \
    >"$work/listener.log" 2>&1 <<'PY' &
import sys
import time

import pyatspi
from atspi_tree import descendants, windows_named
from gi.repository import GLib

title, secret, listening = sys.argv[1:4]
heard = []
failures = []


def find_box():
    for window in windows_named(title):
        return next(descendants(window, pyatspi.ROLE_PASSWORD_TEXT), None)
    return None


def leaks(value):
    return isinstance(value, str) and any(c in value for c in secret)


deadline = time.monotonic() + 10
box = find_box()
while box is None and time.monotonic() < deadline:
    time.sleep(0.1)
    box = find_box()
if box is None:
    sys.exit(f"no password text in the window {title!r} on the bus")
loop = GLib.MainLoop()


def on_event(event):
    data = event.any_data
    heard.append((event.type, event.detail1, event.detail2,
                  data if isinstance(data, (str, int, bool)) else type(data).__name__,
                  event.source == box))
    if leaks(data):
        failures.append(f"{event.type} ({event.detail1}, {event.detail2}) carried {data!r}")
    # The paste, the last step, inserts the whole password at once.
    if event.type == "object:text-changed:insert" and event.source == box \
            and event.detail2 == len(secret):
        loop.quit()


kinds = ["object:text-changed", "object:text-caret-moved", "object:text-selection-changed",
         "object:text-attributes-changed", "object:property-change", "object:state-changed",
         "object:children-changed", "object:value-changed", "object:visible-data-changed",
         "object:selection-changed", "object:active-descendant-changed", "object:bounds-changed",
         "object:model-changed", "object:attributes-changed", "object:announcement",
         "window", "focus", "document"]
pyatspi.Registry.registerEventListener(on_event, *kinds)
open(listening, "w").close()
GLib.timeout_add_seconds(20, loop.quit)
loop.run()

inserts = [h for h in heard if h[0] == "object:text-changed:insert" and h[4]]
deletes = [h for h in heard if h[0] == "object:text-changed:delete" and h[4]]
# Three keys, the paste; BackSpace, then the whole of what was left.
if [h[2] for h in inserts] != [1, 1, 1, len(secret)]:
    failures.append(f"insertions heard: {inserts}")
if [h[2] for h in deletes] != [1, len(secret) - 1]:
    failures.append(f"deletions heard: {deletes}")
for h in inserts + deletes:
    if h[3] != "#" * h[2]:
        failures.append(f"{h[0]} carried {h[3]!r}, not the mask")

# The box holds the password now; whatever a screen reader asks, the answer holds none of it.
text = box.queryText()
length = text.characterCount
if length != len(secret):
    failures.append(f"the box counts {length} characters")
answers = {"name": box.name, "description": box.description, "text": text.getText(0, -1)}
for offset in range(-1, length + 1):
    answers[f"character at {offset}"] = chr(text.getCharacterAtOffset(offset) or 0x20)
    for boundary in (pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_WORD_START,
                     pyatspi.TEXT_BOUNDARY_WORD_END, pyatspi.TEXT_BOUNDARY_SENTENCE_START,
                     pyatspi.TEXT_BOUNDARY_SENTENCE_END, pyatspi.TEXT_BOUNDARY_LINE_START,
                     pyatspi.TEXT_BOUNDARY_LINE_END):
        answers[f"text at {offset} by {boundary}"] = text.getTextAtOffset(offset, boundary)[0]
        answers[f"text before {offset} by {boundary}"] = \
            text.getTextBeforeOffset(offset, boundary)[0]
        answers[f"text after {offset} by {boundary}"] = \
            text.getTextAfterOffset(offset, boundary)[0]
    answers[f"attributes at {offset}"] = repr(text.getAttributeRun(offset, True))
for what, answer in answers.items():
    if leaks(answer):
        failures.append(f"{what}: {answer!r}")
if failures:
    sys.exit("\n".join(failures))
PY
listener=$!
listener_done() {
    ! kill -0 "$listener" 2>/dev/null
}
listener_ready() {
    [ -e "$work/listening" ] || listener_done
}
wait_for 15 "the listener on the accessibility bus" listener_ready

e2e_click Text1
xdotool type --clearmodifiers --delay 60 -- "$secret"
xdotool key --clearmodifiers BackSpace
xdotool key --clearmodifiers ctrl+a
xdotool key --clearmodifiers Delete
printf '%s' "$secret" | xclip -selection clipboard
xdotool key --clearmodifiers ctrl+v
wait_for 30 "the listener to finish" listener_done
wait "$listener" || e2e_fail "the screen reader heard the password: $(cat "$work/listener.log")"

"$2" "$win"
e2e_expect_end
