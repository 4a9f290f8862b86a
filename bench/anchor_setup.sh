# Sourced by the yardstick scripts of the benchmarks.
#
# anchor_install PACKAGE...: the Debian packages installed through apt (as
# root, else through sudo); nothing when none is named. apt writes to
# standard error, so that a script's figures stay alone on its standard
# output.
anchor_install() {
  [ $# -gt 0 ] || return 0
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -o DPkg::Lock::Timeout=600 -y -q \
    --no-install-recommends "$@" >&2
}

# anchor_centroids SHAPEFILE CSV: the centroid of each entity of the
# shapefile written as CSV (id, x, y) by ogr2ogr (GDAL's SQLite dialect,
# ST_Centroid); prints "centroids_s" with the time it took.
anchor_centroids() {
  local shp=$1 csv=$2 layer t0 t1
  layer=$(basename "$shp" .shp)
  t0=$(date +%s.%N)
  ogr2ogr -f CSV "$csv" "$shp" -dialect SQLite -sql \
    "SELECT id, ST_X(ST_Centroid(geometry)) AS x, ST_Y(ST_Centroid(geometry)) AS y FROM \"$layer\""
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "centroids_s %.6f\n", b - a }'
}
