#!/usr/bin/env bash
# Configures and builds one architecture: scripts/build.sh [i686|x86_64] [TARGET...] (default i686,
# every target). With CI set, a compiler, linker or resource compiler warning fails the build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
arch="${1:-i686}"
shift || true
build="$root/build/$arch"
strict=OFF
[ -n "${CI:-}" ] && strict=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWARNINGS_AS_ERRORS=$strict \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$arch-w64-mingw32.cmake" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" "${targets[@]}" -- -j"$(nproc)"
