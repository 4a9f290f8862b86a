#!/usr/bin/env bash
# The yardstick of bench_regression: R's lm of pop on area_km2 over the
# same pairs, with the residuals, the correlation and the population
# variances the regression module gives, timed inside R (repeated until
# 0.2 s have passed, so that starting R and reading the pairs are not
# counted). Installs R through apt when it is missing.
#
#     r_regress_anchor.sh FILE N
#
# FILE holds the n pairs (area_km2, pop) as doubles, pair after pair.
# Prints the seconds per fit, then the slope.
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
n <- as.integer(args[2])
m <- matrix(readBin(args[1], "double", 2 * n, size = 8), n, 2, byrow = TRUE)
d <- data.frame(area_km2 = m[, 1], pop = m[, 2])
fit_all <- function() {
  fit <- lm(pop ~ area_km2, data = d)
  e <- resid(fit)
  n <- nrow(d)
  r <- cor(d$area_km2, d$pop)
  v <- c(var(d$area_km2), var(d$pop)) * (n - 1) / n
  coef(fit)[[2]]
}
reps <- 1
repeat {
  t <- system.time(for (i in seq_len(reps)) slope <- fit_all())[["elapsed"]]
  if (t >= 0.2) break
  reps <- reps * 2
}
cat(sprintf("%.9g %.17g\n", t / reps, slope))
R
