#!/usr/bin/env bash
# The benchmark: builds the i686 release tree and runs the test frame's benchmark of the real DTM
# (one table, one JSON line); scripts/bench.sh [--soak N] (1,000 soak cycles by default).
set -euo pipefail
. "$(dirname "$0")/frame-env.sh"
# The DTM traces every call; the soak's trace would be large.
rm -f device/log.txt
status=0
wine testframe/FdtTestFrame.exe bench "$@" || status=$?
rm -f device/log.txt
exit $status
