#!/usr/bin/env bash
# Builds the release configuration and runs every benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The yardsticks some benchmarks run beside the code they measure.
anchors=(python3-pandas gdal-bin python3-gdal python3-qgis qgis-providers)
missing=()
for p in "${anchors[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)" = installed ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
cmake --preset release >/dev/null
cmake --build build/release
for b in build/release/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
