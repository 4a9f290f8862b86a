#!/usr/bin/env bash
# The yardstick of bench_filter: R's subset on the same data and the same
# selection, timed inside R (repeated until 0.2 s have passed, so that
# starting R is not counted). Installs R and foreign through apt when they
# are missing.
#
#     r_filter_anchor.sh cells TABLE      the 35,000 cells table (id, pop,
#                                         area_km2, density): A = pop,
#                                         B = area_km2, C = density kept by
#                                         A > median(A) & C < upper quartile(C)
#                                         | B > 2 mean(B)
#     r_filter_anchor.sh names DBF        the countries whose lower-cased,
#                                         unaccented, trimmed name starts
#                                         with "s" or ends with "ia"
#     r_filter_anchor.sh matrix FILE M    an M x M matrix of float64 by rows,
#                                         NaN where a pair is absent: the
#                                         present pairs whose reversed value
#                                         (0 when absent) is larger
#
# Prints the seconds per selection, then the number kept. Medians and
# quartiles are those of quantile(type = 5).
set -euo pipefail
need=()
command -v Rscript >/dev/null || need+=(r-base-core)
Rscript --vanilla -e 'library(foreign)' >/dev/null 2>&1 || need+=(r-cran-foreign)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >&2
  fi
fi
Rscript --vanilla - "$@" <<'R'
suppressMessages(library(foreign))
args <- commandArgs(trailingOnly = TRUE)
q5 <- function(x, p) unname(quantile(x, p, type = 5))
timed <- function(select) {
  reps <- 1
  repeat {
    t <- system.time(for (i in seq_len(reps)) kept <- select())[["elapsed"]]
    if (t >= 0.2) break
    reps <- reps * 2
  }
  cat(sprintf("%.9g", t / reps), kept, "\n")
}
if (args[1] == "cells") {
  d <- read.delim(args[2], colClasses = c("character", "numeric", "numeric", "numeric"))
  timed(function() nrow(subset(d, (pop > q5(pop, 0.5) & density < q5(density, 0.75)) | area_km2 > 2 * mean(area_km2))))
} else if (args[1] == "names") {
  d <- read.dbf(args[2], as.is = TRUE)
  timed(function() {
    k <- trimws(tolower(iconv(d$name, "UTF-8", "ASCII//TRANSLIT")), whitespace = " ")
    nrow(subset(d, startsWith(k, "s") | endsWith(k, "ia")))
  })
} else if (args[1] == "matrix") {
  m <- as.integer(args[3])
  a <- matrix(readBin(args[2], "double", m * m), m, m, byrow = TRUE)
  timed(function() {
    inv <- t(a)
    inv[is.na(inv)] <- 0
    sum(!is.na(a) & inv > a)
  })
}
R
