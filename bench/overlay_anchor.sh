#!/usr/bin/env bash
# The yardstick of bench_overlays: sf's predicates on the same maps.
# Installs R's sf through apt when it is missing.
#
#     overlay_anchor.sh SHAPEFILE COLUMNS ROWS
#
# Reads SHAPEFILE with sf (not timed), lays COLUMNS x ROWS squares over its
# box (column-major from the lower left, as the benchmark does) and the
# centres of the cells' boxes, then times, planar (s2 off):
# st_covered_by(cells, squares) (the inclusion), st_intersects(cells,
# squares) (the intersection) and st_join(centres, squares, st_covered_by)
# (the aggregation's join). Prints "seconds kept" for each, on one line:
# the cells covered by a square, the cells meeting one, the centres joined.
set -euo pipefail
if ! Rscript -e 'quit(status = !("sf" %in% rownames(installed.packages())))' >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-cran-sf >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-cran-sf >&2
  fi
fi
Rscript --vanilla - "$1" "$2" "$3" <<'R'
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(sf))
sf_use_s2(FALSE)
cells <- st_geometry(st_read(args[1], quiet = TRUE))
st_crs(cells) <- NA
nc <- as.integer(args[2]); nr <- as.integer(args[3])
b <- st_bbox(cells)
w <- (b[["xmax"]] - b[["xmin"]]) / nc; h <- (b[["ymax"]] - b[["ymin"]]) / nr
squares <- st_sfc(unlist(lapply(0:(nc - 1), function(i) lapply(0:(nr - 1), function(j) {
  x <- b[["xmin"]] + i * w; y <- b[["ymin"]] + j * h
  st_polygon(list(rbind(c(x, y), c(x + w, y), c(x + w, y + h), c(x, y + h), c(x, y))))
})), recursive = FALSE))
boxes <- lapply(cells, st_bbox)
centres <- st_sfc(lapply(boxes, function(q) st_point(c((q[["xmin"]] + q[["xmax"]]) / 2, (q[["ymin"]] + q[["ymax"]]) / 2))))
t1 <- system.time(inside <- st_covered_by(cells, squares))[["elapsed"]]
t2 <- system.time(meets <- st_intersects(cells, squares))[["elapsed"]]
t3 <- system.time(joined <- st_join(st_sf(geometry = centres), st_sf(k = seq_along(squares), geometry = squares),
                                     join = st_covered_by, left = FALSE))[["elapsed"]]
cat(sprintf("%.6f %d %.6f %d %.6f %d\n", t1, sum(lengths(inside) > 0), t2, sum(lengths(meets) > 0), t3,
            length(unique(rownames(joined)))))
R
