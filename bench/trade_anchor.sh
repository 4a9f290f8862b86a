#!/usr/bin/env bash
# The yardstick of bench_tradearea, one run per process (the benchmark times
# the whole process): R's sf on the cells of FOLDER/cells35k.shp (planar,
# field "id") with the population of FOLDER/cells35k_data.txt
# (tab-separated, columns id and pop) as the value to share, and 100 poles,
# the cells C00001, then every (N / 100)-th of the N cells, weighted by
# their population:
#
#   trade_anchor.sh FOLDER RADIUS OUTPUT
#
# Zones and poles stand at the mean of their ring's vertices (the closing
# one left out), where the program's poles selection puts a cell's point;
# st_distance from every zone to every pole; a pole reaches a zone at a
# distance of at most RADIUS; with exponent 2, one pole takes w v, several
# (S / d)^2 w v (S the sum of their distances; those at distance 0 alone
# take w v when there are such), scaled to add up to v; the poles' totals.
# OUTPUT "continuous" stops there; "grouped" then merges the zones of each
# set of poles reaching them (aggregate with st_union, named by the sorted
# identifiers joined with "+") and sums their shares.
# Prints "work_s" (all of that; reading and start-up left out), "reached"
# (the zones some pole reaches) and, grouped, "groups" and "polygons" (the
# merged areas' connected polygons). Installs r-cran-sf through apt when it
# is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
folder=$1 radius=$2 output=$3
if ! Rscript -e 'quit(status = !("sf" %in% rownames(installed.packages())))' >/dev/null 2>&1; then
  anchor_install r-cran-sf
fi
Rscript --vanilla - "$folder/cells35k.shp" "$folder/cells35k_data.txt" "$radius" "$output" <<'R'
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(sf))
sf_use_s2(FALSE)
cells <- st_read(args[1], quiet = TRUE)
st_crs(cells) <- NA
table <- read.delim(args[2])
radius <- as.numeric(args[3])
grouped <- args[4] == "grouped"
n <- nrow(cells)
ids <- sprintf("C%05d", 1 + (seq_len(100) - 1) * (n %/% 100))
t <- system.time({
  v <- table$pop[match(cells$id, table$id)]
  xy <- st_coordinates(cells)
  last <- !duplicated(xy[, "L2"], fromLast = TRUE)  # each ring's closing vertex
  inner <- xy[!last, ]
  anchors <- st_as_sf(data.frame(x = tapply(inner[, "X"], inner[, "L2"], mean),
                                 y = tapply(inner[, "Y"], inner[, "L2"], mean)), coords = c("x", "y"))
  at <- match(ids, cells$id)
  poles <- st_geometry(anchors)[at]
  w <- table$pop[match(ids, table$id)]
  d <- unclass(st_distance(anchors, poles))
  reach <- d <= radius
  D <- ifelse(reach, d, NA)
  S <- rowSums(D, na.rm = TRUE)
  zero <- reach & d == 0
  g <- (S / D)^2
  several <- rowSums(reach) > 1 & S > 0
  g[!several, ] <- 1
  with_zero <- rowSums(zero) > 0 & several
  g[with_zero, ] <- ifelse(zero[with_zero, , drop = FALSE], 1, 0)
  g[!reach] <- 0
  s <- sweep(g, 2, w, "*") * v
  total <- rowSums(s)
  s <- s * ifelse(total > 0, v / total, 1)
  totals <- colSums(s)
  reached <- rowSums(reach) > 0
  if (grouped) {
    keys <- apply(reach[reached, , drop = FALSE], 1, function(r) paste(sort(ids[r], method = "radix"), collapse = "+"))
    zones <- st_sf(value = rowSums(s[reached, , drop = FALSE]), geometry = st_geometry(cells)[reached])
    groups <- aggregate(zones, by = list(key = keys), FUN = sum)
    polygons <- sum(vapply(st_geometry(groups), function(u) length(st_cast(st_sfc(u), "POLYGON")), 1L))
  }
})[["elapsed"]]
cat(sprintf("work_s %.6f\nreached %d\n", t, sum(reached)))
if (grouped) cat(sprintf("groups %d\npolygons %d\n", nrow(groups), polygons))
R
