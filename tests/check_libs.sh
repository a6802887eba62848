#!/usr/bin/env bash
# linux/check-libs on folders of its own making: a program and a library of the folder pass only
# when each library they need lies in the folder on their own run path or is a desktop's own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=$root/linux/check-libs
for tool in patchelf readelf; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
sodium=$(ldconfig -p | sed -n 's/^\tlibsodium\.so\.23 (libc6,x86-64) => //p' | head -n 1)
[ -n "$sodium" ] || { echo "SKIP: libsodium is not installed" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# make_folder RUNPATH [LIB-RUNPATH]: a program that needs libsodium, which lies in lib/.
make_folder() {
    rm -rf "${work:?}/Lumidary" "${work:?}/lib"
    mkdir -p "$work/Lumidary/lib"
    cp /usr/bin/true "$work/Lumidary/program"
    # One change a call: patchelf 0.14 mixes up the strings of two.
    patchelf --add-needed libsodium.so.23 "$work/Lumidary/program"
    patchelf --set-rpath "$1" "$work/Lumidary/program"
    cp "$sodium" "$work/Lumidary/lib/libsodium.so.23"
}

# expect_check PASSES|FAILS WHAT [NEEDED]: the check's verdict, and the library it names.
expect_check() {
    local status=0
    "$check" "$work/Lumidary" >"$work/said" 2>&1 || status=$?
    case $1 in
        PASSES) [ $status -eq 0 ] || fail "$2: the check failed: $(cat "$work/said")" ;;
        FAILS)
            [ $status -ne 0 ] || fail "$2: the check passed"
            grep -q "needs $3," "$work/said" || fail "$2: the check did not name $3: $(cat "$work/said")"
            ;;
    esac
}

make_folder '$ORIGIN/lib'
expect_check PASSES "the library beside the program on its run path"

make_folder '$ORIGIN'
expect_check FAILS "the library in the folder, off the program's run path" libsodium.so.23

make_folder '$ORIGIN/lib'
rm "$work/Lumidary/lib/libsodium.so.23"
expect_check FAILS "the library missing" libsodium.so.23

make_folder '$ORIGIN/../lib'
mv "$work/Lumidary/lib" "$work/lib"
expect_check FAILS "the library beside the folder, not in it" libsodium.so.23

make_folder '$ORIGIN/lib'
patchelf --add-needed libQt6Core.so.6 "$work/Lumidary/lib/libsodium.so.23"
expect_check FAILS "a library of the folder that needs one from elsewhere" libQt6Core.so.6

make_folder '$ORIGIN/lib'
patchelf --add-needed libX11.so.6 "$work/Lumidary/program"
patchelf --add-needed libstdc++.so.6 "$work/Lumidary/program"
expect_check PASSES "the desktop's own libraries"

"$check" --desktop-own libxcb-xkb.so.1 || fail "libxcb's own extension is not a desktop's own"
! "$check" --desktop-own libxcb-icccm.so.4 || fail "xcb-util's ICCCM library counts as a desktop's own"
! "$check" --desktop-own libQt6Core.so.6 || fail "Qt counts as a desktop's own"
echo "check-libs passes and fails as it should"
