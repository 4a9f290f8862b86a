#!/usr/bin/env bash
# Installs what is missing, builds the program (release configuration) and
# starts Ostrel; arguments go to the program (a document to open).
#
# The build tree is configured only when it is missing (the build itself
# configures again when a CMake file changed), and only the program and
# what it links are built: the benchmarks and the tests are not, so a first
# run builds what the program needs and a later one starts at once.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if [ ! -f build/release/build.ninja ]; then
  cmake --preset release >/dev/null
fi
cmake --build build/release --target ostrel
if [ -x build/release/app/ostrel ]; then
  exec build/release/app/ostrel "$@"
fi
echo "build/release/app/ostrel was not built." >&2
exit 1
