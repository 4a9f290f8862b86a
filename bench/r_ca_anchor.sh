#!/usr/bin/env bash
# The yardstick of bench_ca: ca::ca on the complete disjunctive table of
# the same classes, every dimension kept, in one R process (its whole time
# is what bench_ca sets beside our first run). Installs R and ca through
# apt when they are missing.
#
#     r_ca_anchor.sh FILE N Q K
#
# FILE holds the n x q classes (1 ... k) as int32 values, row after row.
# Prints "ca_s S" (the indicator table and ca::ca, timed inside R) and
# "lambda1 L" (the first non-trivial eigenvalue).
set -euo pipefail
if ! Rscript --vanilla -e 'library(ca)' >/dev/null 2>&1; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends r-base-core r-cran-ca >&2
fi
exec Rscript --vanilla - "$1" "$2" "$3" "$4" <<'R'
suppressMessages(library(ca))
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
q <- as.integer(args[3])
k <- as.integer(args[4])
x <- matrix(readBin(args[1], "integer", n * q, size = 4), n, q, byrow = TRUE)
t_ca <- system.time({
  z <- do.call(cbind, lapply(seq_len(q), function(j) outer(x[, j], seq_len(k), "==") * 1))
  r <- ca(z, nd = NA)
})[["elapsed"]]
cat(sprintf("ca_s %.9g\nlambda1 %.17g\n", t_ca, r$sv[1]^2))
R
