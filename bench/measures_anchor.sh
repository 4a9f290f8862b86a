#!/usr/bin/env bash
# The yardstick of bench_measures: R's sf on the cells of SHAPEFILE
# (planar), timed inside R (reading and start-up left out):
#
#   measures_anchor.sh SHAPEFILE
#
# Prints "area_s" (st_area of every cell), "length_s" (st_length of every
# cell's outline), "fly500_s" and "fly2000_s" (st_distance between every
# pair of the first 500 and 2,000 cells), "mindist_s" (st_distance from
# every cell to 1,000 cells, every 35th from the first, and the smallest per
# cell). Installs r-cran-sf through apt when it is missing.
set -euo pipefail
shp=$1
if ! Rscript -e 'quit(status = !("sf" %in% rownames(installed.packages())))' >/dev/null 2>&1; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -o DPkg::Lock::Timeout=600 -y -q \
    --no-install-recommends r-cran-sf >&2
fi
Rscript --vanilla - "$shp" <<'R'
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(sf))
sf_use_s2(FALSE)
cells <- st_geometry(st_read(args[1], quiet = TRUE))
st_crs(cells) <- NA
area <- system.time(a <- st_area(cells))[["elapsed"]]
len <- system.time(l <- st_length(st_cast(cells, "MULTILINESTRING")))[["elapsed"]]
fly500 <- system.time(d <- st_distance(cells[1:500], cells[1:500]))[["elapsed"]]
fly2000 <- system.time(d <- st_distance(cells[1:2000], cells[1:2000]))[["elapsed"]]
operators <- cells[seq(1, length(cells), by = 35)[1:1000]]
mindist <- system.time({
  d <- st_distance(cells, operators)
  m <- apply(d, 1, min)
})[["elapsed"]]
cat(sprintf("area_s %.6f\nlength_s %.6f\nfly500_s %.6f\nfly2000_s %.6f\nmindist_s %.6f\n", area, len, fly500,
            fly2000, mindist))
R
