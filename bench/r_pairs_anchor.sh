#!/usr/bin/env bash
# The yardstick of bench_sparse_matrices: R doing with the pairs of a pair
# file what the module does, as a whole process. Installs R through apt
# when it is missing.
#
#     r_pairs_anchor.sh KIND CELLS_TABLE PAIRS
#
# CELLS_TABLE is the cells' table (their identifiers in its first column),
# PAIRS the pair file ("pair" = origin ">" destination, "v"). Both are read
# and the pairs whose two ends are cells kept ("read"); then, by KIND
# ("compute"):
#   own, own_loaded
#           the pairs kept, as the own table laid onto the cells;
#   calc    (v - mean(v)) / max(v) * 100 + (v > median(v)) per pair;
#   filter  the pairs where v + v of the reversed pair (0 when absent) >
#           2 mean(v).
# Prints "read_s", "compute_s" and "entries" (the pairs kept, the results
# that are numbers, the pairs selected). The median is quantile(type = 5).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
command -v Rscript >/dev/null || anchor_install r-base-core
Rscript --vanilla - "$@" <<'R'
args <- commandArgs(trailingOnly = TRUE)
t0 <- proc.time()[["elapsed"]]
cells <- read.delim(args[2], colClasses = "character")[[1]]
p <- read.delim(args[3], colClasses = c("character", "numeric"))
cut <- regexpr(">", p$pair, fixed = TRUE)
a <- substr(p$pair, 1, cut - 1)
b <- substring(p$pair, cut + 1)
kept <- cut > 0 & a %in% cells & b %in% cells
key <- p$pair[kept]
v <- p$v[kept]
a <- a[kept]
b <- b[kept]
t1 <- proc.time()[["elapsed"]]
if (startsWith(args[1], "own")) {
  entries <- length(v)
} else if (args[1] == "calc") {
  r <- (v - mean(v)) / max(v) * 100 + (v > unname(quantile(v, 0.5, type = 5)))
  entries <- sum(is.finite(r))
} else {
  inv <- v[match(paste0(b, ">", a), key)]
  inv[is.na(inv)] <- 0
  entries <- sum(v + inv > 2 * mean(v))
}
t2 <- proc.time()[["elapsed"]]
cat(sprintf("read_s %.6f\ncompute_s %.6f\nentries %d\n", t1 - t0, t2 - t1, entries))
R
