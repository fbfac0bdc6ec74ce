#!/usr/bin/env bash
# Fails when a log of the test run holds a secret the tests used.
#   scan-logs-for-secrets.sh SECRETS_FILE LOG_DIR
# SECRETS_FILE holds "<kind>\t<value>" lines (the fixtures append every token, password, TOTP
# secret, mailed-link token and key they create or receive); every file under LOG_DIR is searched
# for each value of 10 characters or more (shorter ones, such as one-time codes, would match by
# chance). A hit prints the log, the kind and the first characters of the value. No secret
# recorded, or no log written, fails too: the scan would prove nothing.
set -uo pipefail
secrets=${1:?secrets file}
logs=${2:?log folder}
[ -s "$secrets" ] || { echo "no secret was recorded in $secrets"; exit 1; }
[ -n "$(find "$logs" -type f -size +0 2>/dev/null | head -1)" ] || { echo "no log was written under $logs"; exit 1; }

patterns=$(mktemp)
trap 'rm -f "$patterns"' EXIT
cut -f2- "$secrets" | awk 'length($0) >= 10' | sort -u >"$patterns"
[ -s "$patterns" ] || { echo "no secret of 10 characters or more in $secrets"; exit 1; }

hits=$(grep -rFaoH -f "$patterns" "$logs" | sort -u)
if [ -z "$hits" ]; then
  echo "no secret in $(find "$logs" -type f | wc -l) log(s) ($(wc -l <"$patterns") secrets)"
  exit 0
fi
echo "secrets found in the logs:"
while IFS= read -r hit; do
  file=${hit%%:*}
  value=${hit#*:}
  kind=$(awk -F'\t' -v v="$value" '$2 == v { print $1; exit }' "$secrets")
  echo "  $file: ${kind:-secret} ${value:0:6}…"
done <<<"$hits"
exit 1
