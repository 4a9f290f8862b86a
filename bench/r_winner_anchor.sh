#!/usr/bin/env bash
# The yardstick of bench_winner: R's max.col on the same columns, in one R
# process. Installs R through apt when it is missing.
#
#     r_winner_anchor.sh FILE N P REPEATS
#
# FILE holds the n x p values as doubles, row after row. Prints the mean
# seconds of one max.col(m, ties.method = "first") over REPEATS runs, then
# the sum of the winning column numbers (1 ... p) over the rows.
set -euo pipefail
if ! command -v Rscript >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core >&2
  fi
fi
Rscript --vanilla - "$1" "$2" "$3" "$4" <<'R'
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
p <- as.integer(args[3])
repeats <- as.integer(args[4])
m <- matrix(readBin(args[1], "double", n * p, size = 8), n, p, byrow = TRUE)
w <- max.col(m, ties.method = "first")
t <- system.time(for (k in seq_len(repeats)) w <- max.col(m, ties.method = "first"))[["elapsed"]]
cat(sprintf("%.9g %.17g\n", t / repeats, sum(as.numeric(w))))
R
