#!/usr/bin/env bash
# The yardstick of bench_ca: ca::ca on the complete disjunctive table of
# the same classes, every dimension kept, in one R process (its whole time
# is what bench_ca sets beside our first run). Installs R and ca through
# apt when they are missing.
#
#     r_ca_anchor.sh TABLE N Q K
#
# TABLE is the tab-separated text table our data modules read: a title
# line, then per row the identifier and Q classes (1 ... K); N is its row
# count. Prints "read_s S" (read.delim), "ca_s S" (the indicator table
# and ca::ca), both timed inside R, and "lambda1 L" (the first non-trivial
# eigenvalue).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
if ! Rscript --vanilla -e 'library(ca)' >/dev/null 2>&1; then
  anchor_install r-base-core r-cran-ca
fi
exec Rscript --vanilla - "$1" "$2" "$3" "$4" <<'R'
suppressMessages(library(ca))
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
q <- as.integer(args[3])
k <- as.integer(args[4])
t_read <- system.time({
  x <- as.matrix(read.delim(args[1], row.names = 1))
})[["elapsed"]]
stopifnot(nrow(x) == n, ncol(x) == q)
t_ca <- system.time({
  z <- do.call(cbind, lapply(seq_len(q), function(j) outer(x[, j], seq_len(k), "==") * 1))
  r <- ca(z, nd = NA)
})[["elapsed"]]
cat(sprintf("read_s %.9g\nca_s %.9g\nlambda1 %.17g\n", t_read, t_ca, r$sv[1]^2))
R
