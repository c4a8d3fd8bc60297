#!/usr/bin/env bash
# Installs the Debian package on this machine as a user would, checks that the
# desktop finds Tarnview (desktop entry, icons, AppStream data), that
# `tarnview` from the PATH plays a file and that `man tarnview` shows the
# page, then removes the package again. Needs root; a tarnview package that
# was installed before is left alone. Without root, or with such a package,
# the check is skipped on a developer's machine and fails in CI (CI=true),
# where a check that could not run must not pass.
# Usage: installed-package.sh PACKAGE.deb
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../private-home.sh"
source "$here/../e2e/e2e-lib.sh"

# Inside the private X display: the installed program plays a clip.
if [[ "${1:-}" == --play ]]; then
    clip=$2
    tarnview "$clip" &
    player=$!
    name="^$(basename "$clip")320 X 240::"
    for _ in $(seq 1 400); do
        window=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1) && [[ -n "$window" ]] && break
        sleep 0.05
    done
    [[ -n "${window:-}" ]] || { echo "FAIL: the installed player showed no window" >&2; exit 1; }
    # The picture must change within 10 s of the first look at it.
    import -window "$window" "$clip-1.png"
    moved=
    for _ in $(seq 1 100); do
        sleep 0.1
        import -window "$window" "$clip-2.png"
        difference=$(compare -metric AE "$clip-1.png" "$clip-2.png" null: 2>&1 || true)
        ((${difference%%.*} > 0)) && moved=yes && break
    done
    [[ -n "$moved" ]] || { echo "FAIL: the installed player shows no moving picture" >&2; exit 1; }
    wm_close "$window"
    wait "$player"
    exit
fi

deb=$(realpath "$1")
# Cannot run here: a failure in CI, a skip elsewhere.
cannot_check() {
    if [[ "${CI:-}" == true ]]; then
        echo "FAIL: $*" >&2
        exit 1
    fi
    echo "skipped: $*"
    exit 0
}
if ((EUID != 0)); then
    cannot_check "installing a package needs root"
fi
if [[ "$(dpkg-query -W -f='${Status}' tarnview 2>/dev/null || true)" == "install ok installed" ]]; then
    cannot_check "a tarnview package is installed already and stays as it is"
fi

work=$(mktemp -d)
cleanup() {
    DEBIAN_FRONTEND=noninteractive apt-get remove -y tarnview >/dev/null 2>&1 || dpkg -r tarnview >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb"

[[ "$(command -v tarnview)" == /usr/bin/tarnview ]] || fail "tarnview is not on the PATH"
depends=$(dpkg-query -W -f='${Depends}' tarnview)
for library in libavformat libqt6widgets6 libsdl2; do
    [[ "$depends" == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done
for file in /usr/share/applications/tarnview.desktop \
    /usr/share/icons/hicolor/scalable/apps/tarnview.svg \
    /usr/share/icons/hicolor/48x48/apps/tarnview.png \
    /usr/share/metainfo/io.github.tarnview.Tarnview.metainfo.xml; do
    [[ -f "$file" ]] || fail "$file is not installed"
done
desktop-file-validate /usr/share/applications/tarnview.desktop || fail "installed desktop entry invalid"
appstreamcli validate --no-net /usr/share/metainfo/io.github.tarnview.Tarnview.metainfo.xml ||
    fail "installed metainfo invalid"
MANPAGER=cat MANWIDTH=80 man tarnview 2>&1 | grep -q 'tarnview - play a video or sound file' ||
    fail "man tarnview does not show the page"

ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=320x240:rate=25:duration=5" \
    -c:v mpeg4 -q:v 3 "$work/installed check.avi"
(private_home "$work/home" && "$here/../with-xvfb.sh" -w "$0" --play "$work/installed check.avi") ||
    fail "the installed player did not play"

DEBIAN_FRONTEND=noninteractive apt-get remove -y tarnview >/dev/null
[[ ! -e /usr/bin/tarnview ]] || fail "removing the package left /usr/bin/tarnview"
echo "installed package checks passed"
