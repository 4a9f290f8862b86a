#!/usr/bin/env bash
# The yardstick of bench_hac: fastcluster's hclust on the same table,
# centred and divided by each column's population deviation, with the
# Euclidean distances ("ward.D2" or "average"). Installs R and fastcluster
# through apt when they are missing. Run as a whole process by the
# benchmark; it also times the distances and the classification inside R.
#
#     r_hac_anchor.sh FILE N P METHOD
#
# FILE holds the n x p table as float64 values, row after row. Prints the
# seconds of dist and hclust inside R, then the sum of the merge levels as
# the classification module gives them (Ward: height^2 / (2N); average: the
# height).
set -euo pipefail
if ! Rscript --vanilla -e 'library(fastcluster)' >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core r-cran-fastcluster >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core r-cran-fastcluster >&2
  fi
fi
exec Rscript --vanilla - "$1" "$2" "$3" "$4" <<'R'
suppressMessages(library(fastcluster))
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
p <- as.integer(args[3])
method <- args[4]
x <- matrix(readBin(args[1], "double", n * p), n, p, byrow = TRUE)
pop_sd <- function(v) sqrt(sum((v - mean(v))^2) / length(v))
z <- sweep(sweep(x, 2, colMeans(x)), 2, apply(x, 2, pop_sd), "/")
t <- system.time(h <- fastcluster::hclust(dist(z), method = method))[["elapsed"]]
levels <- if (method == "ward.D2") h$height^2 / (2 * n) else h$height
cat(sprintf("%.9g %.17g\n", t, sum(levels)))
R
