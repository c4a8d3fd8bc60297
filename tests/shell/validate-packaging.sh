#!/usr/bin/env bash
# The desktop's own tools accept the desktop entry, the AppStream data and the
# manual page, and the desktop entry and the AppStream data name the same
# media types.
# Usage: validate-packaging.sh PACKAGING_FOLDER
set -euo pipefail

packaging=$1
desktop_entry="$packaging/tarnview.desktop"
metainfo="$packaging/io.github.tarnview.Tarnview.metainfo.xml"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

desktop-file-validate "$desktop_entry" || fail "desktop-file-validate refused the desktop entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused the metainfo file"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$packaging/tarnview.1" 2>&1 >/dev/null)
[[ -z "$warnings" ]] || fail "the manual page has warnings: $warnings"

entry_types=$(sed -n 's/^MimeType=//p' "$desktop_entry" | tr ';' '\n' | sed '/^$/d' | sort)
metainfo_types=$(sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' "$metainfo" | sort)
[[ "$entry_types" == "$metainfo_types" ]] ||
    fail "media types differ: desktop entry [$entry_types], metainfo [$metainfo_types]"
echo "packaging files valid"
