#!/usr/bin/env bash
# The yardstick of bench_winner: R's max.col on the same columns, in one R
# process (its whole time is what bench_winner sets beside our first run).
# Installs R through apt when it is missing.
#
#     r_winner_anchor.sh TABLE N
#
# TABLE is the tab-separated text table our data modules read: a title
# line, then per row the identifier and the values; N is its row count.
# Prints "read_s S" (read.delim) and "work_s S" (max.col(m, ties.method =
# "first")), both timed inside R, then "sum", the sum of the winning
# column numbers (1 ... p) over the rows.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
command -v Rscript >/dev/null || anchor_install r-base-core
exec Rscript --vanilla - "$1" "$2" <<'R'
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
t_read <- system.time(m <- as.matrix(read.delim(args[1], row.names = 1)))[["elapsed"]]
stopifnot(nrow(m) == n)
t <- system.time(w <- max.col(m, ties.method = "first"))[["elapsed"]]
cat(sprintf("read_s %.9g\nwork_s %.9g\nsum %.17g\n", t_read, t, sum(as.numeric(w))))
R
