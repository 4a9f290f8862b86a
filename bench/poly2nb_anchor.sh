#!/usr/bin/env bash
# The yardstick of bench_zone_graph: R's spdep::poly2nb on the same map.
# Installs R's spdep and sf through apt when they are missing.
#
#     poly2nb_anchor.sh SHAPEFILE OUTPUT
#
# Reads SHAPEFILE with sf (reading is not timed), times poly2nb with rook
# contiguity (at least two shared boundary points, the default snap
# distance) and writes OUTPUT: one line per polygon, "Z: N1 N2 ..." with
# 0-based, ascending neighbour numbers. Prints "seconds links".
set -euo pipefail
if ! Rscript -e 'quit(status = !all(c("spdep", "sf") %in% rownames(installed.packages())))' >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-cran-spdep r-cran-sf >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-cran-spdep r-cran-sf >&2
  fi
fi
Rscript --vanilla - "$1" "$2" <<'R'
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages({
  library(sf)
  library(spdep)
})
shapes <- st_read(args[1], quiet = TRUE)
t <- system.time(nb <- poly2nb(shapes, queen = FALSE))[["elapsed"]]
lines <- vapply(seq_along(nb), function(i) {
  v <- nb[[i]]
  v <- sort(v[v > 0]) - 1L
  paste0(i - 1L, ":", if (length(v)) paste0(" ", paste(v, collapse = " ")) else "")
}, character(1))
writeLines(lines, args[2])
cat(sprintf("%.6f %d\n", t, sum(card(nb))))
R
