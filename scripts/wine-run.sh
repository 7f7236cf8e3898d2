#!/usr/bin/env bash
# Runs a Windows executable in the build tree's Wine prefix (the ctest emulator).
# WINEPREFIX comes from the environment that scripts/test.sh prepares.
set -eu
: "${WINEPREFIX:?run the tests through scripts/test.sh}"
export WINEDEBUG="${WINEDEBUG:--all,err+module}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}"
exec wine "$@"
