#!/usr/bin/env bash
# Sets up (packages, build) and runs every test: unit, GUI (offscreen) and
# end-to-end against kyrsim.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
ctest --test-dir build --output-on-failure -j2 "$@"
