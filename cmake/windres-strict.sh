#!/usr/bin/env bash
# Runs the resource compiler and fails when it warned: windres has no switch that does so.
err="$(mktemp)"
trap 'rm -f "$err"' EXIT
status=0
"$@" 2>"$err" || status=$?
if [ -s "$err" ]; then
    cat "$err" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
