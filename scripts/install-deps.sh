#!/usr/bin/env bash
# Installs the Debian packages Tarnview needs to build, run and test, and only
# those that are missing, so that a second run costs nothing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git ccache
    qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins fonts-dejavu-core libgl-dev libgl1-mesa-dri
    libxcb1-dev
    libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev libavfilter-dev
    ffmpeg libzimg-dev
    libass-dev libuchardet-dev libplacebo-dev librubberband-dev
    libsdl2-dev libfluidsynth-dev fluid-soundfont-gm
    libgtest-dev googletest
    xvfb xauth x11-utils xdotool wmctrl imagemagick openbox
    xdg-utils shared-mime-info libglib2.0-bin
    clang libclang-rt-14-dev
    python3 mpv fluidsynth
    dbus playerctl desktop-file-utils appstream man-db
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
