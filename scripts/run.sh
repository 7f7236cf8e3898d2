#!/usr/bin/env bash
# The main job: the test frame loads the DTM and drives it against the built-in simulated device.
set -euo pipefail
. "$(dirname "$0")/frame-env.sh"
wine testframe/FdtTestFrame.exe run "$@"
