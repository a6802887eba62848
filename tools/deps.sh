#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing. Sourced by ./run and ./test.
lumidary_packages=(
    g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libsodium-dev strace
    fonts-liberation clang-format
    xvfb xauth xdotool x11-utils imagemagick locales
    xclip libx11-dev desktop-file-utils libglib2.0-bin
    qt6-gtk-platformtheme openbox faketime
    at-spi2-core dbus-bin python3-pyatspi
)

lumidary_install_packages() {
    local missing=()
    local package
    for package in "${lumidary_packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them as root with:" >&2
        echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
        return 1
    fi
    echo "Installing ${missing[*]}" >&2
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
}
