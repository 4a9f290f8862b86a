#!/usr/bin/env bash
# Builds the release configuration and runs every benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release
for b in build/release/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
