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

want=("${BUILD_PKGS[@]}" "${RUN_PKGS[@]}")
if [ "${1:-}" = "--test" ]; then want+=("${TEST_PKGS[@]}"); fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
