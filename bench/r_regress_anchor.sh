#!/usr/bin/env bash
# The yardstick of bench_regression: R's lm of pop on area_km2 over the
# same table, with the residuals, the correlation and the population
# variances the regression module gives, in one R process (its whole time
# is what bench_regression sets beside our first run). Installs R through
# apt when it is missing.
#
#     r_regress_anchor.sh TABLE N
#
# TABLE is the tab-separated text table our data modules read: a title
# line ("id", "area_km2", "pop"), then a line per row; N is its row count.
# Prints "read_s S" (read.delim) and "fit_s S" (the fit and the rest),
# both timed inside R, and "slope A".
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
command -v Rscript >/dev/null || anchor_install r-base-core
exec Rscript --vanilla - "$@" <<'R'
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
t_read <- system.time(d <- read.delim(args[1], row.names = 1))[["elapsed"]]
stopifnot(nrow(d) == n)
t_fit <- system.time({
  fit <- lm(pop ~ area_km2, data = d)
  e <- resid(fit)
  r <- cor(d$area_km2, d$pop)
  v <- c(var(d$area_km2), var(d$pop)) * (n - 1) / n
  slope <- coef(fit)[[2]]
})[["elapsed"]]
cat(sprintf("read_s %.9g\nfit_s %.9g\nslope %.17g\n", t_read, t_fit, slope))
R
