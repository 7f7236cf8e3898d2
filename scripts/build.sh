#!/usr/bin/env bash
# Configures and builds one architecture: scripts/build.sh [i686|x86_64] (default i686).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
arch="${1:-i686}"
build="$root/build/$arch"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$arch-w64-mingw32.cmake" >/dev/null
cmake --build "$build" -- -j"$(nproc)"
