#!/usr/bin/env bash
# The main job: the test frame loads the DTM and drives it against the built-in simulated device.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" i686
build="$root/build/i686"
. "$root/scripts/wine-env.sh" "$build"
trap wine_env_cleanup EXIT
cd "$build"
wine testframe/FdtTestFrame.exe register
wine testframe/FdtTestFrame.exe run "$@"
