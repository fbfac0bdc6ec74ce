#!/usr/bin/env bash
# Runs a Windows program under wine in the project's private prefix (HALOVARDE_WINEPREFIX, else
# build/wine-prefix), created on first use: no debug channels, no Mono or Gecko installers, and
# no hand-off of documents or links to the Linux desktop. Usage: wine-run.sh PROGRAM.exe ARGS...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${HALOVARDE_WINEPREFIX:-$root/build/wine-prefix}"
export WINEDEBUG=-all WINEARCH=win64
# mscoree/mshtml: never offer the .NET and HTML engine installers; winemenubuilder: no desktop
# entries or file associations; winebrowser: no link opened in the Linux browser.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winebrowser.exe="
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (flock 9; [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot --init >/dev/null 2>&1) 9>"$WINEPREFIX.lock"
fi
exec "$wine" "$@"
