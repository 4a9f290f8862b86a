#!/usr/bin/env bash
# Runs the eigen-decomposition benchmark with its yardstick, R's eigen:
# installs R when it is missing, builds the release configuration and runs
# bench_matrix (arguments are handed to it, e.g. --benchmark_filter=/200/).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v Rscript >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core
  fi
fi
cmake --preset release >/dev/null
cmake --build build/release --target bench_matrix
build/release/bench/bench_matrix "$@"
