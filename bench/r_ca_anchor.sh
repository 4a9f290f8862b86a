#!/usr/bin/env bash
# The yardstick of bench_ca: ca::ca on the complete disjunctive table of
# the same classes, then FactoMineR's MCA on them as factors, each run
# once in this one R process. Installs R, ca and FactoMineR through apt
# when they are missing.
#
#     r_ca_anchor.sh FILE N Q K
#
# FILE holds the n x q classes (1 ... k) as int32 values, row after row.
# Prints the seconds of ca::ca, those of MCA, then the first non-trivial
# eigenvalue of ca::ca.
set -euo pipefail
need=()
Rscript --vanilla -e 'library(ca)' >/dev/null 2>&1 || need+=(r-cran-ca)
Rscript --vanilla -e 'library(FactoMineR)' >/dev/null 2>&1 || need+=(r-cran-factominer)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core "${need[@]}" >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-base-core "${need[@]}" >&2
  fi
fi
Rscript --vanilla - "$1" "$2" "$3" "$4" <<'R'
suppressMessages(library(ca))
suppressMessages(library(FactoMineR))
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[2])
q <- as.integer(args[3])
k <- as.integer(args[4])
x <- matrix(readBin(args[1], "integer", n * q, size = 4), n, q, byrow = TRUE)
t_ca <- system.time({
  z <- do.call(cbind, lapply(seq_len(q), function(j) outer(x[, j], seq_len(k), "==") * 1))
  r <- ca(z, nd = NA)
})[["elapsed"]]
df <- as.data.frame(lapply(seq_len(q), function(j) factor(x[, j], levels = seq_len(k))))
names(df) <- paste0("v", seq_len(q))
t_mca <- system.time(m <- MCA(df, ncp = q * k, graph = FALSE))[["elapsed"]]
cat(sprintf("%.9g %.9g %.17g\n", t_ca, t_mca, r$sv[1]^2))
R
