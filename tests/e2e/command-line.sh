#!/usr/bin/env bash
# End to end: the program's own options answer and end at once, with exit
# code 0; a path that names nothing opens the empty window as usual and says
# on standard error, in one line, which path was not found.
# Usage (under tests/with-xvfb.sh): command-line.sh TARNVIEW
set -euo pipefail
tarnview=$1
source "$(dirname "$0")/lib.sh"

"$tarnview" --help >"$work/help" 2>"$work/stderr-help" || fail "--help ended with $?"
grep -q "^Usage: tarnview \[FILE...\]" "$work/help" || fail "no usage: $(cat "$work/help")"
grep -q -- "--version" "$work/help" || fail "the usage names no --version"
version=$("$tarnview" --version 2>"$work/stderr-version") || fail "--version ended with $?"
[[ "$version" =~ ^Tarnview\ [0-9]+\.[0-9]+ ]] || fail "version text \"$version\""

missing="$work/no such film é.mkv"
"$tarnview" "$missing" 2>"$work/stderr" &
player=$!
main=$(wait_for_windows 1) || fail "no main window for a path that names nothing"
geometry_of "$main"
((WIDTH == 261)) || fail "the window is $WIDTH wide, not the empty window's 261"
# The line is written before the window shows.
said=$(grep -F "$missing" "$work/stderr" || true)
[[ "$(grep -c . <<<"$said")" == 1 ]] || fail "standard error does not name the path once"
[[ "$said" == *"no such file"* ]] || fail "standard error says: $said"
kill -TERM "$player"
wait_for_exit 10
((EXIT_CODE == 0)) || fail "exit code $EXIT_CODE"
echo "command-line checks passed"
