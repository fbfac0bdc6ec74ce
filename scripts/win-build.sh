#!/usr/bin/env bash
# Cross-builds the Windows host and its tests into BUILD_DIR/win with mingw-w64: the dependencies'
# sysroot first (BUILD_DIR/win-sysroot, built once), then the host. Needs the Linux build in
# BUILD_DIR (its pack-assets and built client make the asset bundle).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")
bash scripts/win-sysroot.sh "$BUILD_DIR/win-sysroot"
cmake -S . -B "$BUILD_DIR/win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DHALOVARDE_WIN_SYSROOT="$BUILD_DIR/win-sysroot" -DHALOVARDE_BUILD_SERVICE=OFF -DHALOVARDE_BUILD_BENCH=OFF \
  -DHALOVARDE_PACK_ASSETS="$BUILD_DIR/tools/pack-assets/pack-assets" -DHALOVARDE_CLIENT_DIR="$BUILD_DIR/client" \
  ${WIN_CMAKE_FLAGS:-} >/dev/null
cmake --build "$BUILD_DIR/win"
