#!/usr/bin/env bash
# Makes the Authenticode fixtures of the Windows tests in OUT from the program PROGRAM.exe: two
# self-signed code-signing certificates made here ("Halovarde Test" and another publisher),
# signed.exe and other-publisher.exe signed with them by osslsigncode, unsigned.exe, and
# tampered.exe (signed.exe with one byte of its code changed after signing).
# Usage: authenticode_fixtures.sh OUT PROGRAM.exe
set -euo pipefail
out=$1 program=$2
mkdir -p "$out"
cert() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -keyout "$out/$1.key" -out "$out/$1.crt" -subj "/CN=$2" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" 2>/dev/null
}
cert test "Halovarde Test"
cert other "Autre Éditeur"
osslsigncode sign -certs "$out/test.crt" -key "$out/test.key" -n Halovarde -h sha256 -in "$program" -out "$out/signed.exe" >/dev/null
osslsigncode sign -certs "$out/other.crt" -key "$out/other.key" -n Halovarde -h sha256 -in "$program" -out "$out/other-publisher.exe" >/dev/null
cp "$program" "$out/unsigned.exe"
cp "$out/signed.exe" "$out/tampered.exe"
# One byte inside the code section (PE headers end well before 4096 bytes).
printf '\xcc' | dd of="$out/tampered.exe" bs=1 seek=8192 conv=notrunc status=none
