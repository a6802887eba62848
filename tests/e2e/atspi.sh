# Shared by the tests that meet the program over a real AT-SPI bus; sourced in place of lib.sh,
# first thing, with the script's arguments.
# A session bus of the test's own, which starts the accessibility bus when it is first asked.
if [ -z "${E2E_OWN_SESSION_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is not installed" >&2; exit 77; }
    E2E_OWN_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
[ -x /usr/libexec/at-spi-bus-launcher ] || e2e_skip "at-spi2-core is not installed"
# The Python side's helpers (atspi_tree.py) import from beside this file.
export PYTHONPATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)${PYTHONPATH:+:$PYTHONPATH}"
# The tests that walk the tree themselves need pyatspi; Orca brings its own.
e2e_need_pyatspi() {
    /usr/bin/python3 -c "import pyatspi" 2>/dev/null || e2e_skip "python3-pyatspi is not installed"
}
