#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts Ostrel.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release
if [ -x build/release/app/ostrel ]; then
  exec build/release/app/ostrel "$@"
fi
echo "The application shell is not built yet: only the libraries and benchmarks are." >&2
exit 1
