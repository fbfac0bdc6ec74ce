#!/usr/bin/env bash
# The Windows installer end to end, in a wine prefix of its own: signs it with a test certificate
# made here and checks the signature, installs it silently ("/S"), checks the program, its
# shortcut and its uninstall entry, starts the installed program (which, without the WebView2
# runtime, ends with its start-up error), then uninstalls it silently and checks that nothing
# is left. Usage: installer_under_wine.sh SETUP.exe VERSION WINE-RUN
set -euo pipefail
setup=$1 version=$2 wine_run=$3
work=$(mktemp -d /tmp/halovarde-installer.XXXXXX)
export HALOVARDE_WINEPREFIX="$work/prefix"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() { WINEPREFIX="$HALOVARDE_WINEPREFIX" "$wineserver" -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout "$work/test.key" -out "$work/test.crt" \
  -subj "/CN=Halovarde Test" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
osslsigncode sign -certs "$work/test.crt" -key "$work/test.key" -n Halovarde -h sha256 \
  -in "$setup" -out "$work/Halovarde-Setup.exe" >/dev/null
osslsigncode verify -CAfile "$work/test.crt" -in "$work/Halovarde-Setup.exe" >"$work/verify.txt" 2>&1 ||
  { cat "$work/verify.txt"; fail "the signed installer does not verify"; }
grep -q "CN=Halovarde Test" "$work/verify.txt" || fail "the signer is not the test certificate"

"$wine_run" "$work/Halovarde-Setup.exe" /S
WINEPREFIX="$HALOVARDE_WINEPREFIX" "$wineserver" -w
drive="$HALOVARDE_WINEPREFIX/drive_c"
program="$drive/Program Files/Halovarde/halovarde.exe"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Halovarde.lnk"
[ -f "$program" ] || fail "halovarde.exe is not installed"
cmp -s "$program" "$(dirname "$setup")/halovarde.exe" || fail "the installed program is not the one built"
[ -f "$shortcut" ] || fail "no shortcut in the Start menu"
grep -q "DisplayVersion\"=\"$version\"" "$HALOVARDE_WINEPREFIX/system.reg" || fail "no uninstall entry for $version"

out=$("$wine_run" 'C:\Program Files\Halovarde\halovarde.exe' --version 2>&1) || fail "--version: $out"
out=${out//$'\r'/}  # the console's line ends
[ "$out" = "halovarde $version" ] || fail "--version answered: $out"
set +e
out=$("$wine_run" 'C:\Program Files\Halovarde\halovarde.exe' 2>&1); rc=$?
set -e
[ "$rc" -eq 1 ] && grep -qF "error while running the application: the WebView2 runtime is not available" <<<"$out" ||
  fail "start without the web view: exit $rc: $out"

"$wine_run" 'C:\Program Files\Halovarde\uninstall.exe' /S
WINEPREFIX="$HALOVARDE_WINEPREFIX" "$wineserver" -w
[ ! -e "$drive/Program Files/Halovarde" ] || fail "the program folder is left: $(ls "$drive/Program Files/Halovarde")"
[ ! -e "$shortcut" ] || fail "the shortcut is left"
! grep -q "DisplayVersion\"=\"$version\"" "$HALOVARDE_WINEPREFIX/system.reg" || fail "the uninstall entry is left"
echo "installed, started and uninstalled $version"
