#!/usr/bin/env bash
# The close box of every screen ends the program at once, and nothing is written.
set -euo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_setup "$1"
xclose=$2
# A day file to read and edit on the way.
printf '[10:00:00]\r\nПервая запись\r\n\r\n\r\n' | iconv -f UTF-8 -t CP1251 \
    >"$prefix/date/notes/archive/001. 01.04.2012"

for screen in Form1 PassForm addnote news readnote EditNote lumidary; do
    e2e_start
    e2e_go "$screen"
    before=$(e2e_snapshot)
    "$xclose" "$win"
    e2e_expect_end
    [ "$(e2e_snapshot)" = "$before" ] || e2e_fail "closing $screen changed the program folder"
done
