#!/usr/bin/env bash
# Installs what is missing, builds both architectures and runs every test under Wine. The two
# architectures' suites run side by side, each in its own prefix and virtual display: the longest
# test waits minutes on the device, so one suite after the other would double the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

for arch in i686 x86_64; do
    echo "=== $arch: build"
    "$root/scripts/build.sh" "$arch"
done

# Half the cores each; a display of the session would let the suites' windows overlap.
jobs=$(( $(nproc) / 2 ))
[ "$jobs" -ge 2 ] || jobs=2
unset DISPLAY
suite() {
    local build="$root/build/$1"
    (
        . "$root/scripts/wine-env.sh" "$build"
        trap wine_env_cleanup EXIT
        cd "$build"
        ctest --output-on-failure -j"$jobs" --timeout 300
    ) 2>&1 | sed -u "s/^/[$1] /"
}
echo "=== tests of both architectures"
suite i686 &
i686=$!
suite x86_64 &
x86_64=$!
status=0
wait "$i686" && echo "=== i686: passed" || { echo "=== i686: FAILED"; status=1; }
wait "$x86_64" && echo "=== x86_64: passed" || { echo "=== x86_64: FAILED"; status=1; }
exit $status
