#!/usr/bin/env bash
# The yardstick of bench_page_setup: GDAL copying the same cells, as a user
# runs it from the command line. ogr2ogr reads the shapefile and copies
# every cell into a memory layer, the nearest thing to the page setup's
# copy of a map view's layers. Installs gdal-bin through apt when it is
# missing.
#
#     page_setup_anchor.sh SHAPEFILE RUNS
#
# Prints "seconds <best of RUNS>".
set -euo pipefail
shp=$1 runs=${2:-3}
if ! command -v ogr2ogr >/dev/null; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends gdal-bin >&2
fi
now() { date +%s.%N; }
best=
for _ in $(seq 1 "$runs"); do
  t0=$(now)
  ogr2ogr -f Memory memory "$shp"
  t1=$(now)
  best=$(awk -v t="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" -v b="$best" \
    'BEGIN { if (b == "" || t < b) b = t; print b }')
done
echo "seconds $best"
