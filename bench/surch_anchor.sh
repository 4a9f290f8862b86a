#!/usr/bin/env bash
# The yardstick of bench_surch: GDAL joining the same link table to the
# cells' centroids as lines, as a user does it from the command line.
# Prepared once: the centroids of the cells (ST_Centroid) in a GeoPackage,
# indexed by id.
# Timed, best of RUNS: ogr2ogr reads the tab-separated link table into it,
# then writes the line between the two centroids of every row naming two
# different cells (the SQLite dialect's join) into another GeoPackage.
# Installs gdal-bin through apt when it is missing.
#
#     surch_anchor.sh SHAPEFILE LINKS_TSV FOLDER RUNS
#
# Prints "seconds <best of both commands>", "read_seconds", "join_seconds"
# (each command's best) and "lines <features written>".
set -euo pipefail
shp=$1 links=$2 out=$3 runs=${4:-3}
if ! command -v ogr2ogr >/dev/null; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends gdal-bin >&2
fi
layer=$(basename "$shp" .shp)
now() { date +%s.%N; }
best() { awk -v t="$1" -v b="$2" 'BEGIN { if (b == "" || t < b) b = t; print b }'; }

rm -f "$out/points.gpkg"
ogr2ogr -f GPKG "$out/points.gpkg" "$shp" -dialect SQLite -nln points \
  -sql "SELECT id, ST_Centroid(geometry) AS geom FROM \"$layer\""
# The centroids found by their id through an index, as our identifier
# table finds them.
ogrinfo -q "$out/points.gpkg" -sql "CREATE INDEX points_id ON points (id)" >/dev/null
best_all= best_read= best_join=
for _ in $(seq 1 "$runs"); do
  cp "$out/points.gpkg" "$out/work.gpkg"
  rm -f "$out/lines.gpkg"
  t0=$(now)
  ogr2ogr -append "$out/work.gpkg" "$links" -nln links -oo HEADERS=NO -oo AUTODETECT_TYPE=NO
  t1=$(now)
  ogr2ogr -f GPKG "$out/lines.gpkg" "$out/work.gpkg" -dialect SQLite -nln lines \
    -sql "SELECT MakeLine(p.geom, q.geom) AS geom FROM links l JOIN points p ON p.id = l.field_1 JOIN points q ON q.id = l.field_2 WHERE l.field_1 <> l.field_2"
  t2=$(now)
  best_all=$(best "$(awk -v a="$t0" -v b="$t2" 'BEGIN { print b - a }')" "$best_all")
  best_read=$(best "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" "$best_read")
  best_join=$(best "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')" "$best_join")
done
echo "seconds $best_all"
echo "read_seconds $best_read"
echo "join_seconds $best_join"
echo "lines $(ogrinfo -so "$out/lines.gpkg" lines | awk -F': ' '/Feature Count/ { print $2 }')"
