#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (Debug with
# AddressSanitizer and UBSan) and runs every test: the cases in shards of
# many cases per process, the long roads through the whole program each
# alone, in parallel with the shards (tests/support/run_cases.sh). Arguments
# go to CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset debug >/dev/null
cmake --build build/debug
ctest --test-dir build/debug --output-on-failure -j "$(nproc)" -L '^(shard|road|check)$' "$@"
