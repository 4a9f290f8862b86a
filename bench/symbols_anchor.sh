#!/usr/bin/env bash
# The yardstick of bench_symbols: GDAL's SQLite dialect on the same map,
# as a user runs it from the command line. ogr2ogr draws a circle for every
# feature (ST_Buffer of its centroid, of radius sqrt(|v| / R) x S / 2, R
# the largest |v|), largest first (ORDER BY), into a memory layer; the same
# copy without the circles gives the cost of reading the map alone.
# Installs gdal-bin through apt when it is missing.
#
#     symbols_anchor.sh DATASET LAYER FIELD SIZE RUNS [OPEN_OPTION...]
#
# Prints "seconds <best of RUNS>", "copy_seconds <best copy of RUNS>" and
# "features <circles drawn>".
set -euo pipefail
data=$1 layer=$2 field=$3 size=$4 runs=${5:-3}
shift 5 || shift $#
open=()
for o in "$@"; do open+=(-oo "$o"); done
if ! command -v ogr2ogr >/dev/null; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends gdal-bin >&2
fi
now() { date +%s.%N; }
best() { awk -v t="$1" -v b="$2" 'BEGIN { if (b == "" || t < b) b = t; print b }'; }
sql="SELECT ST_Buffer(ST_Centroid(geometry), sqrt(abs(\"$field\") / (SELECT max(abs(\"$field\")) FROM \"$layer\")) * $size / 2) AS geometry FROM \"$layer\" ORDER BY abs(\"$field\") DESC"
best_all= best_copy=
for _ in $(seq 1 "$runs"); do
  t0=$(now)
  ogr2ogr "${open[@]}" -f Memory memory "$data" -dialect SQLite -sql "$sql"
  t1=$(now)
  ogr2ogr "${open[@]}" -f Memory memory "$data" "$layer"
  t2=$(now)
  best_all=$(best "$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" "$best_all")
  best_copy=$(best "$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')" "$best_copy")
done
echo "seconds $best_all"
echo "copy_seconds $best_copy"
echo "features $(ogrinfo "${open[@]}" -ro -q -dialect SQLite -sql "SELECT count(*) AS n FROM \"$layer\"" "$data" |
  sed -n 's/^ *n (Integer) = //p')"
