#!/usr/bin/env bash
# The yardstick of bench_outlines: GDAL on the same shapefile, as a user
# runs it from the command line. ogr2ogr copies the cells into a memory
# layer (reading them as our map import does), then gdal_rasterize draws
# their outlines (the boundary of every cell, through the SQLite dialect)
# into a SIZE x SIZE byte raster. Installs gdal-bin through apt when it is
# missing.
#
#     outlines_anchor.sh SHAPEFILE OUT_FOLDER SIZE RUNS
#
# Prints "seconds <best of RUNS, both commands>", "copy_seconds" and
# "draw_seconds" (each command's best) and "cells <features copied>".
set -euo pipefail
shp=$1 out=$2 size=$3 runs=${4:-3}
if ! command -v gdal_rasterize >/dev/null; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends gdal-bin >&2
fi
layer=$(basename "$shp" .shp)
now() { date +%s.%N; }
best() { awk -v t="$1" -v b="$2" 'BEGIN { if (b == "" || t < b) b = t; print b }'; }
best_all= best_copy= best_draw=
for _ in $(seq 1 "$runs"); do
  t0=$(now)
  ogr2ogr -f Memory memory "$shp"
  t1=$(now)
  gdal_rasterize -q -burn 255 -ts "$size" "$size" -ot Byte -of GTiff -dialect SQLite \
    -sql "SELECT ST_Boundary(geometry) FROM \"$layer\"" "$shp" "$out/outlines_gdal.tif"
  t2=$(now)
  best_copy=$(best "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" "$best_copy")
  best_draw=$(best "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')" "$best_draw")
  best_all=$(best "$(awk -v a="$t0" -v b="$t2" 'BEGIN { print b - a }')" "$best_all")
done
echo "seconds $best_all"
echo "copy_seconds $best_copy"
echo "draw_seconds $best_draw"
echo "cells $(ogrinfo -ro -q -dialect SQLite -sql "SELECT count(*) AS n FROM \"$layer\"" "$shp" |
  sed -n 's/^ *n (Integer) = //p')"
