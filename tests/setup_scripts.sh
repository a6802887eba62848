#!/usr/bin/env bash
# ./run and tools/deps.sh as a new machine meets them, with the package manager, the build, the
# locale tools and the program stood in for by recorders on PATH: what ./run installs and what it
# says of the shipped password, how an installation waits for apt's locks, and how the Russian
# locale is made so that an upgrade of the locales package keeps it.
#
#   setup_scripts.sh LUMIDARY-PASSWD
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
passwd=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A copy of the scripts, so that ./run lays out its folder in the scratch tree.
tree=$work/tree
mkdir -p "$tree/tools" "$tree/dist" "$work/bin"
cp "$root/run" "$tree/"
cp "$root/tools/deps.sh" "$tree/tools/"
cp "$root/dist/lumidary.ini" "$tree/dist/"

stub() {
    printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/bin/$1"
    chmod +x "$work/bin/$1"
}
# Installed, unless STUB_MISSING names it; every package asked for is noted.
stub dpkg-query 'echo "${!#}" >>"$STUB_LOG/asked"
[[ " $STUB_MISSING " == *" ${!#} "* ]] || printf "install ok installed"'
stub id 'echo "${STUB_UID:-0}"'
# Another apt holds the lists' lock for the first STUB_LISTS_HELD updates.
stub apt-get 'echo "$*" >>"$STUB_LOG/apt"
if [[ " $* " == *" update "* ]]; then
    held=$(cat "$STUB_LOG/held" 2>/dev/null || echo 0)
    if [ "$held" -gt 0 ]; then
        echo $((held - 1)) >"$STUB_LOG/held"
        echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)"
        echo "E: Unable to lock directory /var/lib/apt/lists/"
        exit 100
    fi
fi'
stub sleep 'echo "$*" >>"$STUB_LOG/slept"'
# Builds nothing; installing lays out the folder as the real install does: the shipped settings
# only where the folder has none.
stub cmake 'if [ "$1" = --install ]; then
    prefix=${@: -1}
    mkdir -p "$prefix"
    [ -e "$prefix/lumidary.ini" ] || cp dist/lumidary.ini "$prefix/"
    printf "#!/bin/sh\necho started\n" >"$prefix/lumidary"
    chmod +x "$prefix/lumidary"
fi'
stub locale '[ "$1" = -a ] && printf "C\nC.utf8\nPOSIX\n%s" "$STUB_LOCALES"'
stub locale-gen 'echo "locale-gen $*" >>"$STUB_LOG/made"'
stub localedef 'echo "localedef $*" >>"$STUB_LOG/made"'

export STUB_LOG=$work/log PATH=$work/bin:$PATH
# A fresh log for each case.
fresh() {
    rm -rf "$STUB_LOG"
    mkdir -p "$STUB_LOG"
}

# ./run builds and starts the program with no test tool installed, and tells a new user the
# shipped password in one line.
fresh
said=$(DISPLAY=:9 "$tree/run" 2>&1) || fail "./run failed: $said"
[ "$(tail -n 1 <<<"$said")" = started ] || fail "./run did not start the program last: $said"
hint=$(grep -c 123456 <<<"$said" || true)
[ "$hint" -eq 1 ] || fail "./run said the shipped password on $hint lines, not one: $said"
grep 123456 <<<"$said" | grep -q 'Lumidary/lumidary-passwd' \
    || fail "./run did not say how to change the password: $said"
for package in qt6-base-dev libsodium-dev fonts-liberation; do
    grep -qx "$package" "$STUB_LOG/asked" || fail "./run did not look for $package"
done
for package in xdotool openbox faketime xvfb strace clang-format at-spi2-core orca fusefat; do
    ! grep -qx "$package" "$STUB_LOG/asked" || fail "./run installs the test tool $package"
done

# Once the password is changed, ./run says nothing of it.
printf '654321\n' | "$passwd" --settings "$tree/Lumidary/lumidary.ini" >/dev/null \
    || fail "lumidary-passwd could not change the password"
fresh
said=$(DISPLAY=:9 "$tree/run" 2>&1) || fail "./run failed: $said"
[ "$said" = started ] || fail "./run said more than it started, the password changed: $said"

# An installation waits for the package manager's locks, and says what it waits for.
fresh
echo 2 >"$STUB_LOG/held"
said=$(STUB_MISSING="orca fusefat" bash -c \
    'source "$1/tools/deps.sh" && lumidary_install_packages' _ "$tree" 2>&1) \
    || fail "the installation failed while the lists' lock was held for a while: $said"
[ "$(grep -c ' update' "$STUB_LOG/apt")" -eq 3 ] || fail "apt-get update was not tried again:
$(cat "$STUB_LOG/apt")"
grep -q "package manager's lock" <<<"$said" || fail "no line said what is waited for: $said"
[ "$(grep -c "lists' lock: Could not get lock /var/lib/apt/lists/lock" <<<"$said")" -eq 1 ] \
    || fail "the wait for the lists' lock was not said once: $said"
while read -r call; do
    [[ $call == *'-o DPkg::Lock::Timeout='[1-9]* ]] || fail "apt-get waits for no lock: $call"
done <"$STUB_LOG/apt"
grep -qx -- "-o DPkg::Lock::Timeout=[0-9]* install -y -qq orca fusefat" "$STUB_LOG/apt" \
    || fail "the missing packages were not installed: $(cat "$STUB_LOG/apt")"

# The Russian locale is listed in locale.gen and made from there, so that the locales package
# makes it again; other lines of the file stay. Without locale.gen, localedef makes it.
locale_case() { # NAME LOCALES GEN-CONTENT|none EXPECTED-GEN|none EXPECTED-CALLS
    fresh
    local gen=$work/locale.gen
    rm -f "$gen"
    [ "$3" = none ] || printf '%s' "$3" >"$gen"
    STUB_LOCALES=$2 bash -c 'source "$1/tools/deps.sh" && lumidary_locale_gen=$2 \
        && lumidary_make_russian_locale' _ "$tree" "$gen" >/dev/null 2>&1 \
        || fail "$1: making the locale failed"
    if [ "$4" != none ]; then
        [ "$(cat "$gen")" = "$4" ] || fail "$1: locale.gen became: $(cat "$gen")"
    fi
    [ "$(cat "$STUB_LOG/made" 2>/dev/null)" = "$5" ] \
        || fail "$1: made with '$(cat "$STUB_LOG/made" 2>/dev/null)', not '$5'"
}
gen=$'# de_DE.UTF-8 UTF-8\nen_US.UTF-8 UTF-8\n# ru_RU ISO-8859-5\n# ru_RU.UTF-8 UTF-8\n'
listed=$'# de_DE.UTF-8 UTF-8\nen_US.UTF-8 UTF-8\n# ru_RU ISO-8859-5\nru_RU.UTF-8 UTF-8'
locale_case "commented out" "" "$gen" "$listed" "locale-gen --keep-existing"
locale_case "made by localedef, not listed" "ru_RU.utf8" "$gen" "$listed" \
    "locale-gen --keep-existing"
locale_case "not in the file" "" $'en_US.UTF-8 UTF-8\n' $'en_US.UTF-8 UTF-8\nru_RU.UTF-8 UTF-8' \
    "locale-gen --keep-existing"
locale_case "made and listed" "ru_RU.utf8" "$listed" "$listed" ""
locale_case "no locale.gen" "" none none "localedef -i ru_RU -f UTF-8 ru_RU.UTF-8"
echo "setup scripts: all cases passed"
