#!/usr/bin/env bash
# The yardstick of bench_operations: R computing the same new variable on
# the same data with vectorised arithmetic, timed inside R (repeated until
# 0.2 s have passed, so that starting R is not counted). Installs R through
# apt when it is missing.
#
#     r_operations_anchor.sh cells TABLE    the 35,000 cells table (id, pop,
#                                           area_km2, density): A = pop,
#                                           B = area_km2, C = density,
#                                           (A - A_med) / (A_quart_sup -
#                                           A_quart_inf) + B / B_avg *
#                                           (C < C_100)
#     r_operations_anchor.sh matrix FILE M  an M x M matrix of float64 by
#                                           rows, NaN where a pair is absent:
#                                           over the present pairs,
#                                           (A - A_avg) / A_max * 100 +
#                                           (A > A_med)
#
# Prints the seconds per computation, the number of results and their sum.
# Medians and quartiles are those of quantile(type = 5); C_100 is the
# 100th smallest value.
set -euo pipefail
if ! command -v Rscript >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core >&2
  fi
fi
Rscript --vanilla - "$@" <<'R'
args <- commandArgs(trailingOnly = TRUE)
q5 <- function(x, p) unname(quantile(x, p, type = 5))
timed <- function(compute) {
  reps <- 1
  repeat {
    t <- system.time(for (i in seq_len(reps)) r <- compute())[["elapsed"]]
    if (t >= 0.2) break
    reps <- reps * 2
  }
  ok <- is.finite(r)
  cat(sprintf("%.9g", t / reps), sum(ok), sprintf("%.17g", sum(r[ok])), "\n")
}
if (args[1] == "cells") {
  d <- read.delim(args[2], colClasses = c("character", "numeric", "numeric", "numeric"))
  timed(function() {
    A <- d$pop; B <- d$area_km2; C <- d$density
    (A - q5(A, 0.5)) / (q5(A, 0.75) - q5(A, 0.25)) + B / mean(B) * (C < sort(C)[100])
  })
} else if (args[1] == "matrix") {
  m <- as.integer(args[3])
  a <- matrix(readBin(args[2], "double", m * m), m, m, byrow = TRUE)
  timed(function() {
    v <- a[!is.na(a)]
    (v - mean(v)) / max(v) * 100 + (v > q5(v, 0.5))
  })
}
R
