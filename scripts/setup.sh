#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those missing),
# then configures and builds one build tree. Sourced by run.sh and test.sh.
set -euo pipefail

DORVAN_PACKAGES=(
    cmake g++ ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libegl-dev
    qt6-base-private-dev # the tests that listen as assistive technology turn it on through Qt's platform layer
    zlib1g-dev libssl-dev openssl libcurl4-openssl-dev
    libxxhash-dev # the fingerprints of files' bytes
    libacl1-dev libattr1-dev libxcb1-dev
    libblkid-dev # the file system's identity read from its device where udev gives none
    xvfb # the window list is tested against an X server of its own
    desktop-file-utils
    xdg-utils # xdg-open: help, folders and documents open with the desktop's programs
    python3 python3-aiosmtpd
    rsync unison util-linux # the peers of bench/run_bench.py
    poppler-utils fonts-dejavu-core # the print tests read their PDF files back
    dosfstools e2fsprogs exfatprogs exfat-fuse bindfs fuse3 # disk images and a user-space file system for the folder identity tests
    libfaketime # exfat-fuse run on a clock set wrong: a disk whose own stamps are off
)

dorvan_install_packages() {
    local missing=()
    for p in "${DORVAN_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# dorvan_build DIR [TARGET] [extra cmake arguments...]; TARGET "all" builds everything.
dorvan_build() {
    local dir="$1"
    local target="${2:-all}"
    shift
    [ $# -gt 0 ] && shift
    local werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    cmake -S "$DORVAN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORVAN_WERROR=$werror "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)" --target "$target"
}

DORVAN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
