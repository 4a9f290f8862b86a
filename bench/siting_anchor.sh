#!/usr/bin/env bash
# The yardstick of bench_siting, one run per process (the benchmark times
# the whole process): R's sf on the files the benchmark writes in FOLDER,
#
#   siting_anchor.sh FOLDER
#
# cells.tsv (the kept cells' centres x, y and two inputs' values a, b, NA
# where a cell has none) and sites.tsv (the sites x, y and their radii r).
# Timed: per site, st_is_within_distance from the site to the centres at
# its radius, the centres at exactly the radius then left out (the sums
# count the cells strictly within it), and the sums of a and b over those
# cells (missing values left out). Writes FOLDER/anchor_sums.tsv (a row per
# site, the sums of a and b with 17 digits) and prints "work_s" (reading
# and start-up left out) and "sites". Installs r-cran-sf through apt when
# it is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
folder=$1
if ! Rscript -e 'quit(status = !("sf" %in% rownames(installed.packages())))' >/dev/null 2>&1; then
  anchor_install r-cran-sf
fi
Rscript --vanilla - "$folder" <<'R'
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(sf))
suppressMessages(sf_use_s2(FALSE))
cells <- read.delim(file.path(args[1], "cells.tsv"))
sites <- read.delim(file.path(args[1], "sites.tsv"))
t <- system.time({
  centres <- st_geometry(st_as_sf(cells, coords = c("x", "y")))
  at <- st_geometry(st_as_sf(sites, coords = c("x", "y")))
  values <- as.matrix(cells[, c("a", "b")])
  sums <- t(vapply(seq_len(nrow(sites)), function(i) {
    near <- st_is_within_distance(at[i], centres, dist = sites$r[i])[[1]]
    d <- sqrt((cells$x[near] - sites$x[i])^2 + (cells$y[near] - sites$y[i])^2)
    near <- near[d < sites$r[i]]
    colSums(values[near, , drop = FALSE], na.rm = TRUE)
  }, numeric(2)))
})[["elapsed"]]
batch_s <- system.time({
  centres <- st_geometry(st_as_sf(cells, coords = c("x", "y")))
  at <- st_geometry(st_as_sf(sites, coords = c("x", "y")))
  values <- as.matrix(cells[, c("a", "b")])
  all <- st_is_within_distance(at, centres, dist = max(sites$r))
  batch <- t(vapply(seq_len(nrow(sites)), function(i) {
    near <- all[[i]]
    d <- sqrt((cells$x[near] - sites$x[i])^2 + (cells$y[near] - sites$y[i])^2)
    near <- near[d < sites$r[i]]
    colSums(values[near, , drop = FALSE], na.rm = TRUE)
  }, numeric(2)))
})[["elapsed"]]
stopifnot(all(abs(batch - sums) <= 1e-12 * pmax(abs(sums), abs(batch))))
writeLines(sprintf("%.17g\t%.17g", sums[, 1], sums[, 2]), file.path(args[1], "anchor_sums.tsv"))
cat(sprintf("work_s %.6f\nbatch_s %.6f\nsites %d\n", t, batch_s, nrow(sums)))
R
