#!/usr/bin/env bash
# The Linux side's Chromium, started by a Windows program under wine (which runs the Unix
# programs it is asked to start): a Windows path in --user-data-dir= becomes the Unix path of the
# prefix's drive link (dosdevices/c: …). As root, Chromium needs --no-sandbox.
# HALOVARDE_TEST_CHROMIUM names it, else chromium on PATH.
args=()
for a in "$@"; do
  if [[ $a =~ ^--user-data-dir=([A-Za-z]):(.*)$ ]]; then
    drive=${BASH_REMATCH[1],,} rest=${BASH_REMATCH[2]}
    a="--user-data-dir=$WINEPREFIX/dosdevices/$drive:${rest//\\//}"
  fi
  args+=("$a")
done
[ "$(id -u)" -eq 0 ] && args=(--no-sandbox "${args[@]}")
# Its own log goes with the tests' logs when they are kept.
exec "${HALOVARDE_TEST_CHROMIUM:-chromium}" "${args[@]}" 2>>"${HALOVARDE_TEST_LOG_DIR:-/dev/null}${HALOVARDE_TEST_LOG_DIR:+/wine-chromium.log}"
