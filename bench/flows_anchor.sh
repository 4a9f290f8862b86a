#!/usr/bin/env bash
# The yardstick of bench_flows: GDAL drawing the same flows as lines
# between the cells' centroids, as a user does it from the command line,
# one run per process (the benchmark times the whole process). ogr2ogr
# writes the centroids of the cells (ST_Centroid) into a GeoPackage indexed
# by id, reads the pair file (columns "pair" = origin ">" destination, and
# "v") into it, then writes the line between the two centroids of every
# pair (the SQLite dialect's join, the key split at its ">") into another
# GeoPackage. Installs gdal-bin through apt when it is missing.
#
#     flows_anchor.sh SHAPEFILE PAIRS_TXT FOLDER
#
# Prints "centroids_s", "read_s" and "join_s" (each command's seconds) and
# "lines <features written>".
set -euo pipefail
shp=$1 pairs=$2 out=$3
if ! command -v ogr2ogr >/dev/null; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -o DPkg::Lock::Timeout=600 -y -q \
    --no-install-recommends gdal-bin >&2
fi
layer=$(basename "$shp" .shp)
now() { date +%s.%N; }
rm -f "$out/flows_work.gpkg" "$out/flows_lines.gpkg"
t0=$(now)
ogr2ogr -f GPKG "$out/flows_work.gpkg" "$shp" -dialect SQLite -nln points \
  -sql "SELECT id, ST_Centroid(geometry) AS geom FROM \"$layer\""
ogrinfo -q "$out/flows_work.gpkg" -sql "CREATE INDEX points_id ON points (id)" >/dev/null
t1=$(now)
ogr2ogr -append "$out/flows_work.gpkg" "CSV:$pairs" -nln pairs -oo HEADERS=YES -oo AUTODETECT_TYPE=NO
t2=$(now)
ogr2ogr -f GPKG "$out/flows_lines.gpkg" "$out/flows_work.gpkg" -dialect SQLite -nln lines \
  -sql "SELECT MakeLine(p.geom, q.geom) AS geom, CAST(f.v AS REAL) AS v FROM pairs f
        JOIN points p ON p.id = substr(f.pair, 1, instr(f.pair, '>') - 1)
        JOIN points q ON q.id = substr(f.pair, instr(f.pair, '>') + 1)"
t3=$(now)
awk -v a="$t0" -v b="$t1" -v c="$t2" -v d="$t3" \
  'BEGIN { printf "centroids_s %.6f\nread_s %.6f\njoin_s %.6f\n", b - a, c - b, d - c }'
echo "lines $(ogrinfo -so "$out/flows_lines.gpkg" lines | awk -F': ' '/Feature Count/ { print $2 }')"
