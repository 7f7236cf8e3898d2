#!/usr/bin/env bash
# Runs a Windows executable in the build tree's Wine prefix (the ctest emulator).
# The Wine environment (prefix, debug channels, DLL overrides) comes from scripts/wine-env.sh,
# which scripts/test.sh sources.
set -u
: "${WINEPREFIX:?run the tests through scripts/test.sh}"

# Under load Wine now and then fails to create the process at all ("ShellExecuteEx failed"); the
# program never ran then, so it is started again. Any other outcome is the program's own.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
for attempt in 1 2 3; do
    wine "$@" 2>"$errors"
    status=$?
    if grep -q "ShellExecuteEx failed" "$errors" && [ "$attempt" -lt 3 ]; then
        sleep 1
        continue
    fi
    cat "$errors" >&2
    exit $status
done
