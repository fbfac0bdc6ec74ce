#!/usr/bin/env bash
# The Linux side's Chromium, started by a Windows program under wine (which runs Unix programs it
# is asked to start): the Windows paths of the Z: drive in its arguments (the Unix root) become
# Unix paths again. As root, Chromium needs --no-sandbox. HALOVARDE_TEST_CHROMIUM names it, else
# chromium on PATH.
args=()
for a in "$@"; do
  case $a in
    --user-data-dir=[Zz]:*) p=${a#--user-data-dir=?:}; a="--user-data-dir=${p//\\//}" ;;
  esac
  args+=("$a")
done
[ "$(id -u)" -eq 0 ] && args=(--no-sandbox "${args[@]}")
exec "${HALOVARDE_TEST_CHROMIUM:-chromium}" "${args[@]}"
