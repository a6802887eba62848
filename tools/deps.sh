#!/usr/bin/env bash
# What the scripts share to prepare the machine: the Debian packages the project needs, the
# Russian locale, and how many jobs run at once. Sourced by ./run, ./test, windows/build, bench/run
# and tools/screenshots.sh.
lumidary_packages=(
    g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libsodium-dev strace
    fonts-liberation clang-format
    xvfb xauth xdotool x11-utils imagemagick locales
    xclip libx11-dev desktop-file-utils libglib2.0-bin
    qt6-gtk-platformtheme openbox faketime
    at-spi2-core dbus-bin python3-pyatspi
)

# Parallel jobs for builds and test runs: LUMIDARY_JOBS, else one per core.
lumidary_jobs=${LUMIDARY_JOBS:-$(nproc)}
if ! [[ $lumidary_jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "LUMIDARY_JOBS must be a whole number of jobs, 1 or more, not '$lumidary_jobs'" >&2
    exit 2
fi

# lumidary_install_missing PACKAGE...: installs those of the packages that are missing.
lumidary_install_missing() {
    local missing=()
    local package
    for package in "$@"; do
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

# lumidary_install_packages [PACKAGE...]: the project's packages, and any others named.
lumidary_install_packages() {
    lumidary_install_missing "${lumidary_packages[@]}" "$@"
}

# The real-window tests and the Windows walk speak Russian dates; the locale may have to be made.
lumidary_make_russian_locale() {
    locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$' && return 0
    if [ "$(id -u)" -eq 0 ]; then
        localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
    else
        echo "note: locale ru_RU.UTF-8 is missing and only root can make it" \
            "(localedef -i ru_RU -f UTF-8 ru_RU.UTF-8); the tests that need it cannot run" >&2
    fi
}
