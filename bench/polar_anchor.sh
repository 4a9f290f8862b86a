#!/usr/bin/env bash
# The yardstick of bench_polar, one run per process (the benchmark times
# the whole process): R's sf on the cells of SHAPEFILE (planar, field "id")
# and the population of TABLE (tab-separated, columns id and pop), with N
# poles, the cells C00001, then every (35,000 / N)-th:
#
#   polar_anchor.sh SHAPEFILE TABLE N
#
# The cells' centroids (st_centroid), the poles among them, their
# populations as weights, st_distance between every centroid and every
# pole, the attractions pop / d^2 (infinite at a null distance), max.col
# (ties to the first pole) for each cell's winner and its attraction.
# Prints "work_s" (all of that; reading and start-up left out) and
# "objects" (the cells given an attraction). Installs r-cran-sf through apt
# when it is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
shp=$1 table=$2 n=$3
if ! Rscript -e 'quit(status = !("sf" %in% rownames(installed.packages())))' >/dev/null 2>&1; then
  anchor_install r-cran-sf
fi
Rscript --vanilla - "$shp" "$table" "$n" <<'R'
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(sf))
sf_use_s2(FALSE)
cells <- st_read(args[1], quiet = TRUE)
st_crs(cells) <- NA
table <- read.delim(args[2])
n <- as.integer(args[3])
ids <- sprintf("C%05d", 1 + (seq_len(n) - 1) * (35000 %/% n))
t <- system.time({
  centres <- suppressWarnings(st_centroid(st_geometry(cells)))
  poles <- centres[match(ids, cells$id)]
  weights <- table$pop[match(ids, table$id)]
  d <- st_distance(centres, poles)
  attraction <- sweep(1 / d^2, 2, weights, "*")
  winner <- max.col(attraction, ties.method = "first")
  v <- attraction[cbind(seq_len(nrow(attraction)), winner)]
})[["elapsed"]]
cat(sprintf("work_s %.6f\nobjects %d\n", t, sum(!is.na(v))))
R
