#!/usr/bin/env bash
# The yardstick of bench_bw: R's boxplot.stats on each series of the same
# numbers, in one R process (its whole time is what bench_bw sets beside
# our first run). Installs R through apt when it is missing.
#
#     r_bw_anchor.sh TABLE PAIRS N M
#
# TABLE is the tab-separated text table our data modules read (a title
# line, then per row the identifier, pop, area_km2 and density; N rows),
# PAIRS the matrix's pair file (a title line, then the key and the value;
# M pairs). Prints "read_s S" (read.delim on both) and "stats_s S" (the
# four boxplot.stats calls), both timed inside R, then "medianK" for each
# series.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
command -v Rscript >/dev/null || anchor_install r-base-core
exec Rscript --vanilla - "$1" "$2" "$3" "$4" <<'R'
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[3])
m <- as.integer(args[4])
t_read <- system.time({
  d <- read.delim(args[1], row.names = 1)
  pairs <- read.delim(args[2])
})[["elapsed"]]
stopifnot(nrow(d) == n, nrow(pairs) == m)
series <- list(d[[1]], d[[2]], d[[3]], pairs[[2]])
t <- system.time(stats <- lapply(series, boxplot.stats))[["elapsed"]]
cat(sprintf("read_s %.9g\nstats_s %.9g\n", t_read, t))
medians <- sapply(stats, function(s) s$stats[3])
cat(sprintf("median%d %.17g\n", seq_along(medians), medians), sep = "")
R
