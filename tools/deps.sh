#!/usr/bin/env bash
# What the scripts share to prepare the machine: the Debian packages the project needs, the
# Russian locale, and how many jobs run at once. Sourced by ./run, ./test, windows/build,
# linux/build, bench/run and tools/screenshots.sh.

# What builds the program, what it needs to run, and what only the tests use.
lumidary_build_packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-private-dev libgl-dev libsodium-dev)
lumidary_run_packages=(qt6-qpa-plugins fonts-liberation)
# What packs the portable Linux folder, with the faces it carries, and makes the minimal system
# its walk runs in.
lumidary_linux_folder_packages=(patchelf debootstrap fontconfig fonts-liberation)
# The real-window tools, the Windows walk's and the Linux walk's too.
lumidary_window_test_packages=(xvfb xauth xdotool x11-utils xclip imagemagick locales)
lumidary_test_packages=(
    strace clang-format
    "${lumidary_window_test_packages[@]}"
    libx11-dev desktop-file-utils appstream libglib2.0-bin
    qt6-gtk-platformtheme openbox faketime
    at-spi2-core dbus-bin python3-pyatspi orca speech-dispatcher
    fusefat exfat-fuse dosfstools exfatprogs fuse3
    "${lumidary_linux_folder_packages[@]}"
)

# How long apt-get waits for the package manager's lock while the system's own updates or
# another set-up hold it, in seconds.
lumidary_apt_lock_timeout=600
# The locales Debian's locales package makes again on every install and upgrade of it.
lumidary_locale_gen=/etc/locale.gen

# Parallel jobs for builds and test runs: LUMIDARY_JOBS, else one per core.
lumidary_jobs=${LUMIDARY_JOBS:-$(nproc)}
if ! [[ $lumidary_jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "LUMIDARY_JOBS must be a whole number of jobs, 1 or more, not '$lumidary_jobs'" >&2
    exit 2
fi

# apt-get update waits for no lock of its own (DPkg::Lock::Timeout covers dpkg's alone): while
# another apt holds the package lists' lock, it is tried again, up to the same time.
lumidary_apt_update() {
    local out waited=0
    until out=$(apt-get -o DPkg::Lock::Timeout="$lumidary_apt_lock_timeout" update -qq 2>&1); do
        if [[ $out != *'Could not get lock'* ]] || [ $waited -ge $lumidary_apt_lock_timeout ]; then
            printf '%s\n' "$out" >&2
            return 1
        fi
        [ $waited -eq 0 ] && echo "Waiting up to $((lumidary_apt_lock_timeout / 60)) minutes" \
            "for the package lists' lock: $(sed -n 's/^E: //p' <<<"$out" | head -n 1)" >&2
        sleep 5
        waited=$((waited + 5))
    done
    [ -z "$out" ] || printf '%s\n' "$out" >&2
}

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
    echo "Installing ${missing[*]} (apt-get waits up to $((lumidary_apt_lock_timeout / 60))" \
        "minutes for the package manager's lock while the system's updates or another" \
        "installation hold it)" >&2
    lumidary_apt_update \
        && DEBIAN_FRONTEND=noninteractive apt-get \
            -o DPkg::Lock::Timeout="$lumidary_apt_lock_timeout" install -y -qq "${missing[@]}" >&2
}

# lumidary_install_run_packages: what builds the program and runs it.
lumidary_install_run_packages() {
    lumidary_install_missing "${lumidary_build_packages[@]}" "${lumidary_run_packages[@]}"
}

# lumidary_install_packages [PACKAGE...]: every package of the project, the tests' included, and
# any others named.
lumidary_install_packages() {
    lumidary_install_missing "${lumidary_build_packages[@]}" "${lumidary_run_packages[@]}" \
        "${lumidary_test_packages[@]}" "$@"
}

# The real-window tests and the Windows walk speak Russian dates; the locale may have to be made.
# Made with localedef alone, it would go at the next install or upgrade of Debian's locales, which
# makes only what locale.gen lists.
lumidary_make_russian_locale() {
    local made=0 listed=1
    locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$' && made=1
    if [ -f "$lumidary_locale_gen" ]; then
        grep -q '^[[:space:]]*ru_RU\.UTF-8[[:space:]]\+UTF-8[[:space:]]*$' "$lumidary_locale_gen" \
            || listed=0
    fi
    [ $made -eq 1 ] && [ $listed -eq 1 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        if [ $made -eq 0 ]; then
            echo "note: locale ru_RU.UTF-8 is missing and only root can make it; the tests that" \
                "need it cannot run" >&2
        else
            echo "note: $lumidary_locale_gen does not list ru_RU.UTF-8, so the next upgrade of" \
                "the locales package takes the locale away; only root can list it there" >&2
        fi
        return 0
    fi
    if [ ! -f "$lumidary_locale_gen" ]; then
        localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
        return
    fi
    echo "Listing ru_RU.UTF-8 in $lumidary_locale_gen and making it with locale-gen" >&2
    if grep -q '^[[:space:]]*#[[:space:]]*ru_RU\.UTF-8[[:space:]]\+UTF-8[[:space:]]*$' \
        "$lumidary_locale_gen"; then
        sed -i 's/^[[:space:]]*#[[:space:]]*\(ru_RU\.UTF-8[[:space:]]\+UTF-8\)[[:space:]]*$/\1/' \
            "$lumidary_locale_gen"
    else
        printf 'ru_RU.UTF-8 UTF-8\n' >>"$lumidary_locale_gen"
    fi
    # The other locales made on this machine stay: without the option, locale-gen would remove
    # every locale before it makes those listed.
    locale-gen --keep-existing >&2
}
