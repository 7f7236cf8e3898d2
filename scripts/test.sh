#!/usr/bin/env bash
# Installs what is missing, builds both architectures and runs every test under Wine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

status=0
for arch in i686 x86_64; do
    echo "=== $arch: build"
    "$root/scripts/build.sh" "$arch"
    build="$root/build/$arch"
    echo "=== $arch: tests"
    (
        . "$root/scripts/wine-env.sh" "$build"
        trap wine_env_cleanup EXIT
        cd "$build"
        ctest --output-on-failure -j8 --timeout 300
    ) || status=1
done
exit $status
