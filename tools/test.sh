#!/usr/bin/env bash
# Sets up (packages, build) and runs every test: unit, GUI (offscreen) and
# end-to-end against kyrsim.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
ctest --test-dir build --output-on-failure -j2 "$@"

# The unit tests once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (the end-to-end tests run the normal build).
if [ "$#" -eq 0 ]; then
  werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKYR_SANITIZE=ON -DKYR_BENCH=OFF \
    -DKYR_WERROR="$werror" >/dev/null
  cmake --build build-sanitize --target unit_tests
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j2 -L unit
fi
