#!/usr/bin/env bash
# Builds the Windows host's dependencies into a sysroot: brotli, libsodium and GoogleTest from
# Debian's own source packages, cross-compiled with mingw-w64 (static libraries only), and the
# Boost headers (Boost.JSON is used header-only there). Usage: win-sysroot.sh SYSROOT.
# Does nothing when SYSROOT is already complete; the cross compilers go through ccache.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sysroot="$(realpath -m "${1:-$root/build/win-sysroot}")"
[ -f "$sysroot/.complete" ] && exit 0

host=x86_64-w64-mingw32
jobs=$(nproc)
launcher=""; command -v ccache >/dev/null && launcher=ccache
export CC="$launcher $host-gcc-posix" CXX="$launcher $host-g++-posix" AR=$host-ar RANLIB=$host-ranlib
export CCACHE_BASEDIR="$(dirname "$sysroot")" CCACHE_NOHASHDIR=true

# apt-get source needs source lines; Debian 12's are added when the system has none.
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
    $SUDO tee /etc/apt/sources.list.d/halovarde-deb-src.sources >/dev/null
  $SUDO apt-get update -qq
fi

work=$(mktemp -d /tmp/halovarde-win-deps.XXXXXX)
trap 'rm -rf "$work"' EXIT
rm -rf "$sysroot"
mkdir -p "$sysroot/include" "$sysroot/lib"
cd "$work"
apt-get source -qq brotli libsodium googletest >/dev/null 2>&1 ||
  { echo "apt-get source failed" >&2; apt-get source brotli libsodium googletest; exit 1; }

# brotli: the C sources straight into three static libraries (its own build makes shared ones).
brotli=$(find . -maxdepth 1 -type d -name 'brotli-*' | head -1)
for part in common dec enc; do
  mkdir -p "obj/$part"
  for src in "$brotli"/c/"$part"/*.c; do
    echo "$CC -O2 -I$brotli/c/include -c $src -o obj/$part/$(basename "$src" .c).o"
  done
done | xargs -P "$jobs" -I{} sh -c '{}'
for part in common dec enc; do $AR rcs "$sysroot/lib/libbrotli$part.a" obj/"$part"/*.o; done
cp -r "$brotli/c/include/brotli" "$sysroot/include/"
mkdir -p "$sysroot/lib/pkgconfig"
for part in dec enc; do
  printf 'Name: libbrotli%s\nDescription: brotli\nVersion: 1\nCflags: -I%s/include\nLibs: -L%s/lib -lbrotli%s -lbrotlicommon\n' \
    "$part" "$sysroot" "$sysroot" "$part" >"$sysroot/lib/pkgconfig/libbrotli$part.pc"
done

# libsodium: its configure (generated: Debian's source has none), the minimal set (signatures,
# encodings, random bytes), static.
sodium=$(find . -maxdepth 1 -type d -name 'libsodium-*' | head -1)
(cd "$sodium" && autoreconf -fi >/dev/null 2>&1 && ./configure -q --host=$host --prefix="$sysroot" --disable-shared --enable-static \
  --enable-minimal --disable-ssp --disable-pie >/dev/null && make -s -j"$jobs" >/dev/null 2>&1 &&
  make -s install >/dev/null)
# A static libsodium is declared without dllimport only under SODIUM_STATIC.
sed -i 's/^Cflags: /Cflags: -DSODIUM_STATIC /' "$sysroot/lib/pkgconfig/libsodium.pc"

# GoogleTest with GoogleMock, static, with the same toolchain as the host.
gtest=$(find . -maxdepth 1 -type d -name 'googletest-*' | head -1)
cmake -S "$gtest" -B gtest-build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$sysroot" -DBUILD_SHARED_LIBS=OFF \
  -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" >/dev/null
cmake --build gtest-build >/dev/null
cmake --install gtest-build >/dev/null

# Boost: header-only use of Boost.JSON (and the header-only libraries it builds on).
ln -s /usr/include/boost "$sysroot/include/boost"

touch "$sysroot/.complete"
