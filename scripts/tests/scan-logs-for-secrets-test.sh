#!/usr/bin/env bash
# The log scan against throw-away logs: each case writes one log line and expects the scan to
# pass or fail; then the refusals of an empty record and of an empty log folder.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
scan="$here/scan-logs-for-secrets.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
printf 'bearer\teyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2lnbmF0dXJl\npassword\tmot-de-passe-solide\ntotp-secret\tJBSWY3DPEHPK3PXP\ncode\t123456\n' >"$work/secrets"

expect() {
  local expected=$1 line=$2
  rm -rf "$work/logs" && mkdir -p "$work/logs/e2e" && printf '%s\n' "$line" >"$work/logs/e2e/service.log"
  if bash "$scan" "$work/secrets" "$work/logs" >"$work/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$expected" ]; then
    echo "expected $expected, got $got for: $line"; cat "$work/out"; failures=$((failures + 1))
  fi
}
expect pass '[info] POST /api/auth/login 200 12ms'
expect pass '[info] GET /api/public/user-invitations/[redacted] 200'
expect pass 'one-time code 123456 accepted'  # too short to be told apart from chance
expect fail 'Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.c2lnbmF0dXJl'
expect fail 'login failed for x@y.test with mot-de-passe-solide'
expect fail 'console: otpauth://totp/Halovarde?secret=JBSWY3DPEHPK3PXP'

# The hit names its log and the kind of secret.
rm -rf "$work/logs" && mkdir -p "$work/logs" && echo 'secret=JBSWY3DPEHPK3PXP' >"$work/logs/host.log"
bash "$scan" "$work/secrets" "$work/logs" >"$work/out"
grep -q 'host.log: totp-secret JBSWY3' "$work/out" ||
  { echo "the hit does not name its log and kind"; failures=$((failures + 1)); }
: >"$work/empty"
bash "$scan" "$work/empty" "$work/logs" >/dev/null && { echo "an empty record passed"; failures=$((failures + 1)); }
mkdir -p "$work/no-logs"
bash "$scan" "$work/secrets" "$work/no-logs" >/dev/null && { echo "an empty log folder passed"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "log scan: all cases as expected"
[ "$failures" -eq 0 ]
