#!/usr/bin/env bash
# The yardsticks of bench_square, one run per process (the benchmark times
# the whole process), each on the cells of SHAPEFILE (a square map from
# (0, 0) to (EXTENT, EXTENT), planar, fields "pop" and "density") and the
# grid of N x N square cells over that square:
#
#   square_anchor.sh aw SHAPEFILE EXTENT N FIELD EXTENSIVE
#       R's sf: st_make_grid, then st_interpolate_aw of FIELD into the
#       cells (EXTENSIVE "TRUE" for a quantity, "FALSE" for a ratio);
#       prints "work_s" (the grid and the interpolation) and "cells" (the
#       cells given a value);
#   square_anchor.sh idw SHAPEFILE EXTENT N
#       R's gstat: idw of pop at the cells' centroids (idp 3, nmax 6) to
#       the N x N cell centres; prints "work_s" (centroids and idw) and
#       "cells";
#   square_anchor.sh gdal_grid SHAPEFILE EXTENT N FOLDER
#       GDAL: ogr2ogr writes the cells' centroids with pop, then gdal_grid
#       interpolates them (invdistnn, power 3, the 6 nearest points within
#       EXTENT / 20, about ten sample spacings on the shared cells: a radius
#       as large as the map makes each cell's search take seconds) into an
#       N x N GeoTIFF in FOLDER; prints "centroids_s", "work_s" (gdal_grid) and
#       "cells".
#
# Installs r-cran-sf, r-cran-gstat and gdal-bin through apt when missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
mode=$1 shp=$2 extent=$3 n=$4
need=()
command -v ogr2ogr >/dev/null || need+=(gdal-bin)
if [ "$mode" != gdal_grid ]; then
  Rscript -e 'quit(status = !all(c("sf", "gstat") %in% rownames(installed.packages())))' >/dev/null 2>&1 ||
    need+=(r-cran-sf r-cran-gstat)
fi
anchor_install "${need[@]}"
case $mode in
aw)
  Rscript --vanilla - "$shp" "$extent" "$n" "$5" "$6" <<'R'
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(sf))
sf_use_s2(FALSE)
cells <- st_read(args[1], quiet = TRUE)
st_crs(cells) <- NA
extent <- as.numeric(args[2]); n <- as.integer(args[3])
t <- system.time({
  grid <- st_sf(geometry = st_make_grid(cells, cellsize = extent / n, offset = c(0, 0), n = c(n, n)))
  aw <- suppressWarnings(st_interpolate_aw(cells[args[4]], grid, extensive = as.logical(args[5])))
})[["elapsed"]]
cat(sprintf("work_s %.6f\ncells %d\n", t, nrow(aw)))
R
  ;;
idw)
  Rscript --vanilla - "$shp" "$extent" "$n" <<'R'
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages({ library(sf); library(gstat) })
sf_use_s2(FALSE)
cells <- st_read(args[1], quiet = TRUE)
st_crs(cells) <- NA
extent <- as.numeric(args[2]); n <- as.integer(args[3])
t <- system.time({
  samples <- suppressWarnings(st_centroid(cells["pop"]))
  s <- extent / n
  at <- st_as_sf(expand.grid(x = (seq_len(n) - 0.5) * s, y = (seq_len(n) - 0.5) * s), coords = c("x", "y"))
  v <- idw(pop ~ 1, samples, at, idp = 3, nmax = 6, debug.level = 0)$var1.pred
})[["elapsed"]]
cat(sprintf("work_s %.6f\ncells %d\n", t, sum(is.finite(v))))
R
  ;;
gdal_grid)
  out=$5
  layer=$(basename "$shp" .shp)
  rm -f "$out/square_centres.gpkg" "$out/square_grid.tif"
  t0=$(date +%s.%N)
  ogr2ogr -f GPKG "$out/square_centres.gpkg" "$shp" -dialect SQLite -nln centres \
    -sql "SELECT ST_Centroid(geometry) AS geom, pop FROM \"$layer\""
  t1=$(date +%s.%N)
  gdal_grid -q -l centres -zfield pop -a "invdistnn:power=3:max_points=6:radius=$(awk -v e="$extent" 'BEGIN { print e / 20 }')" \
    -txe 0 "$extent" -tye 0 "$extent" -outsize "$n" "$n" -ot Float64 -of GTiff \
    "$out/square_centres.gpkg" "$out/square_grid.tif"
  t2=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN { printf "centroids_s %.6f\nwork_s %.6f\n", b - a, c - b }'
  echo "cells $(gdalinfo "$out/square_grid.tif" | awk '/^Size is/ { gsub(",", ""); print $3 * $4 }')"
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
