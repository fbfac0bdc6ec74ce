#!/usr/bin/env bash
# Installs the Debian packages the build, the run and the tests need, once.
# Safe to run repeatedly: it asks apt only when a package is missing.
set -euo pipefail

BUILD_PKGS=(build-essential cmake ninja-build ccache pkg-config git clang
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
  libsqlite3-dev libpq-dev libssl-dev libsodium-dev libcurl4-openssl-dev libspdlog-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libsecret-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpango1.0-dev libfontconfig-dev libpoppler-cpp-dev libespeak-ng-dev)
RUN_PKGS=(sqlite3 xdg-utils fonts-dejavu-core espeak-ng-data)
TEST_PKGS=(postgresql xvfb xauth webkit2gtk-driver gnome-keyring dbus-x11 libsecret-tools
  chromium nginx-light wrk curl python3 poppler-utils python3-networkx x11-utils xdotool)
# The mail tests' SMTP server.
TEST_PKGS+=(python3-aiosmtpd)
# The C++ layout and naming checks (.clang-format, .clang-tidy; `make lint-cpp`).
TEST_PKGS+=(clang-format clang-tidy)
# What gpsdecode (the AIS decoder tests' reference) runs on; gpsdecode itself comes below.
TEST_PKGS+=(libgps28 libbluetooth3 libusb-1.0-0 libdbus-1-3)
# The Windows host: cross-built with mingw-w64 (its dependencies from Debian's source packages,
# rebuilt with autotools), tested under wine, packed by NSIS and signed by osslsigncode.
TEST_PKGS+=(g++-mingw-w64-x86-64-posix wine64 nsis osslsigncode autoconf automake libtool dpkg-dev openssl)

want=("${BUILD_PKGS[@]}" "${RUN_PKGS[@]}")
if [ "${1:-}" = "--test" ]; then want+=("${TEST_PKGS[@]}"); fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! command -v npm >/dev/null 2>&1; then missing+=(nodejs npm); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# gpsdecode, from Debian's gpsd-clients: that package's Python plotting tools pull in packages
# that conflict with the build's Boost, so only the program is unpacked, into .tools/gpsd.
if [ "${1:-}" = "--test" ] && ! command -v gpsdecode >/dev/null 2>&1; then
  root="$(cd "$(dirname "$0")/.." && pwd)"
  if [ ! -x "$root/.tools/gpsd/usr/bin/gpsdecode" ]; then
    echo "unpacking gpsdecode into .tools/gpsd"
    tmp=$(mktemp -d)
    (cd "$tmp" && apt-get download gpsd-clients >/dev/null)
    mkdir -p "$root/.tools/gpsd"
    dpkg -x "$tmp"/gpsd-clients_*.deb "$root/.tools/gpsd"
    rm -rf "$tmp"
  fi
fi

# The client's build tools need Node.js 20.19 or later; Debian 12's own is 18. A node that is
# missing or older is completed by the official build published on the npm registry, under
# .tools/node (the Makefile puts its bin folder first on PATH).
node_recent() {
  command -v node >/dev/null 2>&1 && node -e '
    const [major, minor] = process.versions.node.split(".").map(Number);
    process.exit(major > 22 || (major === 22 && minor >= 12) || (major === 20 && minor >= 19) ? 0 : 1);'
}
if ! node_recent; then
  root="$(cd "$(dirname "$0")/.." && pwd)"
  case "$(uname -m)" in aarch64) arch=arm64 ;; *) arch=x64 ;; esac
  echo "installing Node.js 22 into .tools/node"
  npm install --prefix "$root/.tools/node" --no-save --no-audit --no-fund --loglevel=error "node-linux-$arch@22"
  ln -sfn "node_modules/node-linux-$arch/bin" "$root/.tools/node/bin"
  export PATH="$root/.tools/node/bin:$PATH"
  node_recent || { echo "Node.js 20.19 or later is needed; found $(node --version 2>/dev/null || echo none)" >&2; exit 1; }
fi
