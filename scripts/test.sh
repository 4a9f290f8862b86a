#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (Debug with
# AddressSanitizer and UBSan) and runs every test: the cases in shards of
# many cases per process, the long roads through the whole program each
# alone, in parallel with the shards (tests/support/run_cases.sh). An
# entry that fails is run once more: a road drives the real program through
# the X server, and on a loaded machine a popup may come later than the
# road waits for it; a fault fails both runs. Arguments go to CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset debug >/dev/null
cmake --build build/debug
ctest --test-dir build/debug --output-on-failure -j "$(nproc)" -L '^(shard|road|check)$' --repeat until-pass:2 "$@"
