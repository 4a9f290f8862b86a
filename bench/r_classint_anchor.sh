#!/usr/bin/env bash
# The yardstick of bench_classify: R classInt's exact Fisher-Jenks style
# ("fisher", no sampling) on the same values. Installs R and classInt
# through apt when they are missing.
#
#     r_classint_anchor.sh FILE N K
#
# FILE holds the N values as float64. The classification into K classes is
# repeated until 0.2 s have passed, so that starting R is not counted.
# Prints the seconds per classification, then the smallest value of each
# class in ascending order.
set -euo pipefail
need=()
command -v Rscript >/dev/null || need+=(r-base-core)
Rscript --vanilla -e 'library(classInt)' >/dev/null 2>&1 || need+=(r-cran-classint)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >&2
  fi
fi
Rscript --vanilla - "$1" "$2" "$3" <<'R'
suppressMessages(library(classInt))
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
k <- as.integer(args[3])
x <- readBin(args[1], "double", n)
reps <- 1
repeat {
  t <- system.time(for (i in seq_len(reps)) f <- classIntervals(x, k, style = "fisher", largeN = n + 1))[["elapsed"]]
  if (t >= 0.2) break
  reps <- reps * 2
}
pars <- attr(f, "parameters")
cat(sprintf("%.9g", t / reps), sprintf("%.17g", sort(pars[, 1])), "\n")
R
