#!/usr/bin/env bash
# The service's include boundaries (ARCHITECTURE.md, "Adding a subsystem"):
#   - core/ and providers/ (the shared machinery) include no subsystem, no app/ and no demo/, and
#     core/ includes no provider (the App wires them);
#   - a subsystem includes another only through that one's public headers: its module.h and the
#     headers named in PUBLIC below;
#   - only app/, main.cpp and the test support include app/ (the composition root).
# A subsystem is any folder of service/ other than the shared ones. Prints each violation as
# file:line: include, and exits 1 when there is one.
# Usage: scripts/check-cpp-boundaries.sh [SERVICE_DIR]   (default: service)
set -euo pipefail
root=${1:-"$(dirname "$0")/../service"}
cd "$root"

shared="core providers app tests fuzz migrations"
declare -A PUBLIC=(
  [org]="users.h organizations.h permissions.h user_tokens.h cli.h"
  [fleet]="fleet.h providers.h"
  [reference]="reference_service.h reference_routes.h model.h network.h route_planner.h text.h geo.h chart_countries.h"
  [voyages]="providers.h voyages.h"
  [journal]="journal.h providers.h"
  [commercial]="partner_contacts.h"
  [journal]="journal.h providers.h"
  [demo]="ids.h seed.h"
)

is_shared() { [[ " $shared " == *" $1 "* ]]; }
is_public() {  # folder header
  [ "$2" = module.h ] && return 0
  [[ " ${PUBLIC[$1]:-} " == *" $2 "* ]]
}

subsystems=()
for d in */; do
  d=${d%/}
  is_shared "$d" || subsystems+=("$d")
done

violations=0
report() { echo "$1: $2"; violations=$((violations + 1)); }

while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  target=$(sed -E 's/^[^"]*"([^"]+)".*/\1/' <<<"${rest#*:}")
  folder=${target%%/*}
  header=${target#*/}
  [ "$folder" = "$target" ] && continue  # same-folder include ("fleet_fixture.h")
  owner=${file%%/*}
  [ "$owner" = "$file" ] && owner=main
  if [ "$folder" = app ]; then
    case $file in app/* | main.cpp | tests/support/*) ;; *) report "$file:$line" "includes the composition root $target" ;; esac
    continue
  fi
  if [ "$folder" = providers ] && [ "$owner" = core ]; then
    report "$file:$line" "the shared core includes the provider header $target"
    continue
  fi
  is_shared "$folder" && continue
  [[ " ${subsystems[*]} " == *" $folder "* ]] || continue
  [ "$folder" = "$owner" ] && continue
  case $owner in
    core | providers) report "$file:$line" "the shared core includes the subsystem header $target" ;;
    app | main | tests | fuzz) ;;
    *) is_public "$folder" "$header" || report "$file:$line" "includes $target, not a public header of $folder" ;;
  esac
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' . | sed 's#^\./##')

if [ "$violations" -gt 0 ]; then
  echo "$violations include(s) cross a boundary"
  exit 1
fi
echo "C++ include boundaries hold (${#subsystems[@]} subsystems)"
