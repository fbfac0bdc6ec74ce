#!/usr/bin/env bash
# The boundary check against throw-away service trees: each case adds one file with one include
# to a small tree of subsystems and expects the check to pass or fail. Then the real tree passes.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
check="$here/check-cpp-boundaries.sh"
failures=0

# expected  file                     include
cases=(
  "pass core/http/a.cpp            core/db/database.h"
  "fail core/http/a.cpp            fleet/boats.h"
  "fail core/http/a.cpp            fleet/module.h"
  "fail providers/ai/a.cpp         voyages/routes.h"
  "fail core/a.cpp                 providers/ai/ai_service.h"
  "pass fleet/a.cpp                providers/ai/ai_service.h"
  "fail core/a.h                   app/app.h"
  "fail fleet/a.cpp                app/app.h"
  "pass app/a.cpp                  fleet/boats.h"
  "pass voyages/a.cpp              fleet/module.h"
  "pass voyages/a.cpp              fleet/fleet.h"
  "fail voyages/a.cpp              fleet/boats.h"
  "fail voyages/tests/a_test.cpp   fleet/boats.h"
  "pass voyages/a.cpp              voyages/itinerary.h"
  "pass fleet/tests/a_test.cpp     support/test_service.h"
  "pass tests/service/a_test.cpp   fleet/boats.h"
  "fail org/a.cpp                  auth/sessions.h"
  "pass auth/a.cpp                 org/users.h"
)

for c in "${cases[@]}"; do
  read -r expected file include <<<"$c"
  tree=$(mktemp -d)
  for d in core/db core/http providers/ai app tests/service auth org fleet/tests voyages/tests; do mkdir -p "$tree/$d"; done
  touch "$tree/fleet/boats.h" "$tree/fleet/module.h" "$tree/fleet/fleet.h" "$tree/auth/sessions.h" "$tree/org/users.h"
  mkdir -p "$tree/$(dirname "$file")"
  printf '#pragma once\n#include "%s"\n' "$include" >"$tree/$file"
  if bash "$check" "$tree" >"$tree/out" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $file including $include: expected $expected, got $got"; cat "$tree/out"
    failures=$((failures + 1))
  fi
  rm -rf "$tree"
done

if ! bash "$check" "$here/../service" >/dev/null; then
  echo "FAIL: the service tree crosses a boundary:"; bash "$check" "$here/../service"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "boundary check: ${#cases[@]} cases and the service tree as expected"
[ "$failures" -eq 0 ]
