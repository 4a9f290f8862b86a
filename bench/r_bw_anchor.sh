#!/usr/bin/env bash
# The yardstick of bench_bw: R's boxplot.stats on each series of the same
# numbers, in this one R process. Installs R through apt when it is
# missing.
#
#     r_bw_anchor.sh FILE N M
#
# FILE holds the series as doubles, one after another: three of N values,
# then one of M (the matrix cells). Prints the seconds of the four
# boxplot.stats calls (R's own timing), then the median of each series.
set -euo pipefail
if ! command -v Rscript >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core >&2
  fi
fi
Rscript --vanilla - "$1" "$2" "$3" <<'R'
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
m <- as.integer(args[3])
x <- readBin(args[1], "double", 3 * n + m, size = 8)
series <- list(x[1:n], x[(n + 1):(2 * n)], x[(2 * n + 1):(3 * n)], x[(3 * n + 1):(3 * n + m)])
t <- system.time(stats <- lapply(series, boxplot.stats))[["elapsed"]]
cat(sprintf("%.9g", t), sprintf("%.17g", sapply(stats, function(s) s$stats[3])), "\n")
R
