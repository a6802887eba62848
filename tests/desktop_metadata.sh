#!/usr/bin/env bash
# What the install lays beside the program for desktops and software centres: the desktop entry
# and the AppStream metadata pass their formats' validators, name the program in Russian too, and
# the metadata launches the entry that lies beside it.
#
#   desktop_metadata.sh BUILD_DIR
set -euo pipefail
for tool in cmake desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
cmake --install "$1" --prefix "$work/Lumidary" >"$work/install.log" || fail "install failed"
entry=$work/Lumidary/lumidary.desktop
metainfo=$work/Lumidary/org.lumidary.lumidary.metainfo.xml
[ -f "$metainfo" ] || fail "the install lays no AppStream metadata beside the program"

desktop-file-validate "$entry" || fail "the desktop entry is not valid"
# Offline, and warnings fail as errors do.
appstreamcli validate --no-net "$metainfo" || fail "the AppStream metadata is not valid"

key() {
    sed -n "s/^$1=//p" "$entry"
}
[ "$(key 'Name\[ru\]')" = Lumidary ] || fail "the entry's Russian name is '$(key 'Name\[ru\]')'"
[ "$(key 'Comment\[ru\]')" = Ежедневник ] \
    || fail "the entry's Russian comment is '$(key 'Comment\[ru\]')'"
grep -q '<summary xml:lang="ru">[^<]' "$metainfo" || fail "the metadata has no Russian summary"
grep -q '<p xml:lang="ru">' "$metainfo" || fail "the metadata has no Russian description"
launched=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -n "$launched" ] && [ -f "$work/Lumidary/$launched" ] \
    || fail "the metadata launches '$launched', which the install does not lay beside it"
echo "desktop entry and AppStream metadata valid"
