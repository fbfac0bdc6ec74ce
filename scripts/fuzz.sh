#!/usr/bin/env bash
# `make fuzz`: builds the service's fuzz targets with clang (libFuzzer, ASan, UBSan) into
# build-fuzz and runs each for FUZZ_SECONDS (default 60) over its kept corpus. New inputs that
# reach new code are added to service/fuzz/corpus/<target>/ (commit the useful ones: every
# `make test` replays them); a crashing input is written to build-fuzz/fuzz-artifacts/ and the
# run fails.
set -uo pipefail
cd "$(dirname "$0")/.."
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DHALOVARDE_BUILD_FUZZERS=ON -DHALOVARDE_BUILD_HOST=OFF \
  -DHALOVARDE_BUILD_TESTS=OFF >/dev/null || exit 1
targets=$(ls service/fuzz/corpus)
cmake --build "$FUZZ_DIR" --target $(printf 'fuzz_%s ' $targets) || exit 1
mkdir -p "$FUZZ_DIR/fuzz-artifacts"
failed=()
for t in $targets; do
  echo "==== fuzz_$t for ${seconds}s"
  "$FUZZ_DIR/service/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$FUZZ_DIR/fuzz-artifacts/$t-" "service/fuzz/corpus/$t" || failed+=("$t")
done
[ ${#failed[@]} -eq 0 ] || { echo "crashed: ${failed[*]} (inputs in $FUZZ_DIR/fuzz-artifacts)"; exit 1; }
