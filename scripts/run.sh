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
echo "build/release/app/ostrel was not built." >&2
exit 1
