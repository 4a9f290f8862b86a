#!/usr/bin/env bash
# The yardstick of bench_matrix: R's eigen (LAPACK) on the same matrix.
# Installs R through apt when it is missing.
#
#     r_eigen_anchor.sh FILE N
#
# FILE holds the n x n matrix as float64 values, row after row. The
# decomposition is repeated until 0.2 s have passed, so that starting R is
# not counted. Prints "seconds_per_decomposition largest_eigenvalue".
set -euo pipefail
if ! command -v Rscript >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core >&2
  fi
fi
Rscript --vanilla - "$1" "$2" <<'R'
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
a <- matrix(readBin(args[1], "double", n * n), n, n, byrow = TRUE)
reps <- 1
repeat {
  t <- system.time(for (i in seq_len(reps)) e <- eigen(a, symmetric = TRUE))[["elapsed"]]
  if (t >= 0.2) break
  reps <- reps * 2
}
cat(sprintf("%.9g %.17g\n", t / reps, e$values[1]))
R
