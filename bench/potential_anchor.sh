#!/usr/bin/env bash
# The yardstick of bench_potential: R's sf on the same inputs as the
# potential grid, one run per process:
#
#   potential_anchor.sh SHAPEFILE COUNT SIDE
#
# The first COUNT polygons of SHAPEFILE (planar), valued 1 + (i - 1) mod 100
# (a rate), and two networks of 1,000 polylines of 4 vertices drawn in their
# box by the Park-Miller generator (seeds 12345 and 54321, the walk of
# bench_potential.cpp); a grid of SIDE cells along the box's larger side
# (st_make_grid); then, timed: st_interpolate_aw of the values into the
# cells (extensive = FALSE) and st_distance from the cells' centroids to
# each network, nearest per cell. Prints "work_s" (both), "aw_s",
# "distance_s" and "cells".
#
# Installs r-cran-sf through apt when missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
shp=$1 count=$2 side=$3
if ! Rscript -e 'quit(status = !("sf" %in% rownames(installed.packages())))' >/dev/null 2>&1; then
  anchor_install r-cran-sf
fi
Rscript --vanilla - "$shp" "$count" "$side" <<'R'
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(sf))
sf_use_s2(FALSE)
cells <- st_read(args[1], quiet = TRUE)[seq_len(as.integer(args[2])), ]
st_crs(cells) <- NA
cells$value <- 1 + (seq_len(nrow(cells)) - 1) %% 100
b <- st_bbox(cells)
x0 <- b[["xmin"]]; y0 <- b[["ymin"]]; x1 <- b[["xmax"]]; y1 <- b[["ymax"]]
w <- x1 - x0; h <- y1 - y0
network <- function(seed) {
  s <- seed
  u <- function() { s <<- (16807 * s) %% 2147483647; s / 2147483647 }
  lines <- vector("list", 1000)
  for (i in seq_len(1000)) {
    x <- x0 + w * (0.05 + 0.9 * u()); y <- y0 + h * (0.05 + 0.9 * u())
    m <- matrix(0, 4, 2); m[1, ] <- c(x, y)
    for (k in 2:4) {
      x <- min(max(x + (u() - 0.5) * w * 0.05, x0), x1)
      y <- min(max(y + (u() - 0.5) * h * 0.05, y0), y1)
      m[k, ] <- c(x, y)
    }
    lines[[i]] <- st_linestring(m)
  }
  st_sfc(lines)
}
a <- network(12345); r <- network(54321)
size <- max(w, h) / as.integer(args[3])
aw_s <- system.time({
  grid <- st_sf(geometry = st_make_grid(cells, cellsize = size))
  aw <- suppressWarnings(st_interpolate_aw(cells["value"], grid, extensive = FALSE))
})[["elapsed"]]
distance_s <- system.time({
  centres <- suppressWarnings(st_centroid(st_geometry(grid)))
  da <- apply(st_distance(centres, a), 1, min)
  dr <- apply(st_distance(centres, r), 1, min)
})[["elapsed"]]
cat(sprintf("work_s %.6f\naw_s %.6f\ndistance_s %.6f\ncells %d\n", aw_s + distance_s, aw_s, distance_s, nrow(aw)))
R
