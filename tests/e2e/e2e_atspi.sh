#!/usr/bin/env bash
# The main menu as a screen reader meets it over a real AT-SPI bus: a frame named by its title
# holding the five items as push buttons, named by their texts, in their places from the top;
# pressing "Блокнот" through its accessibility action opens the notepad.
set -euo pipefail
# shellcheck source=tests/e2e/atspi.sh
source "$(dirname "$0")/atspi.sh"
e2e_need_pyatspi
e2e_setup "$1"
# Qt speaks to the bus once a screen reader says it runs; here no screen reader does.
e2e_start QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_screen Form1

/usr/bin/python3 - "${screen_title[Form1]}" >"$work/atspi.log" 2>&1 <<'PY' || e2e_fail "the screen reader's view: $(cat "$work/atspi.log")"
import sys
import time

import pyatspi
from atspi_tree import buttons, wait_for_windows

title = sys.argv[1]
expected = ["Добавить запись в ежедневник", "Посмотреть записи в ежедневнике", "Блокнот",
            "Сайт автора", "Выйти"]


found = wait_for_windows(title)
if len(found) != 1:
    sys.exit(f"{len(found)} windows named {title!r} on the bus")
menu = found[0]
if menu.getRole() != pyatspi.ROLE_FRAME:
    sys.exit(f"the main menu is a {menu.getRoleName()!r}, not a frame")
pushed = list(buttons(menu))
names = [button.name for button in pushed]
if names != expected:
    sys.exit(f"push buttons {names}, not {expected}")
for button in pushed:
    if not button.getState().contains(pyatspi.STATE_FOCUSABLE):
        sys.exit(f"{button.name!r} cannot take the focus")
    action = button.queryAction()
    actions = [action.getName(i).lower() for i in range(action.nActions)]
    if actions != ["press"]:
        sys.exit(f"{button.name!r} offers the actions {actions}, not press alone")
notepad = pushed[expected.index("Блокнот")]
if not notepad.queryAction().doAction(0):
    sys.exit("the press of 'Блокнот' was refused")
PY
e2e_screen lumidary
"$2" "$win"
e2e_expect_end
