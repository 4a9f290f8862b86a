#!/usr/bin/env bash
# The yardstick of bench_pca: FactoMineR's PCA (normed, every axis kept) on
# the same table, timed inside R (repeated until 0.2 s have passed, so that
# starting R and reading the table are not counted). Installs R and
# FactoMineR through apt when they are missing.
#
#     r_pca_anchor.sh FILE N P
#
# FILE holds the n x p table as float64 values, row after row. Prints the
# seconds per analysis, then the first eigenvalue.
set -euo pipefail
if ! Rscript --vanilla -e 'library(FactoMineR)' >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core r-cran-factominer >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core r-cran-factominer >&2
  fi
fi
Rscript --vanilla - "$1" "$2" "$3" <<'R'
suppressMessages(library(FactoMineR))
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
p <- as.integer(args[3])
x <- matrix(readBin(args[1], "double", n * p), n, p, byrow = TRUE)
reps <- 1
repeat {
  t <- system.time(for (i in seq_len(reps)) r <- PCA(x, scale.unit = TRUE, ncp = p, graph = FALSE))[["elapsed"]]
  if (t >= 0.2) break
  reps <- reps * 2
}
cat(sprintf("%.9g %.17g\n", t / reps, r$eig[1, 1]))
R
