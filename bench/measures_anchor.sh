#!/usr/bin/env bash
# The yardstick of bench_measures, one run per process (the benchmark times
# the whole process) on the cells of SHAPEFILE (planar):
#
#   measures_anchor.sh MODE SHAPEFILE N
#
# MODE:
#   centroids  the centroids of the first N cells (GDAL's Python binding,
#              GEOS) and scipy's cdist between every two of them;
#   outlines   R's sf: st_distance between every two of the first N cells;
#   nearest    every cell to its nearest of N operator cells, the cells
#              every (35,000 // N)-th from the first: shapely's STRtree of
#              the operators (GEOS), its nearest operator for each cell and
#              the distance to it;
#   length     sf: st_length of the outlines of the first N cells;
#   surface    sf: st_area of the first N cells.
#
# Prints "work_s" (the work after the cells are read; reading and start-up
# left out), "cells" (the cells of the matrix, or the cells given a value)
# and, for the centroids, "cdist_s" (cdist alone). Installs python3-scipy, python3-shapely and python3-gdal, or
# r-cran-sf, through apt when they are missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
mode=$1 shp=$2 n=$3
if [ "$mode" = centroids ]; then
  /usr/bin/python3 -c 'import scipy, osgeo' 2>/dev/null || anchor_install python3-scipy python3-gdal
  exec /usr/bin/python3 - "$shp" "$n" <<'PY'
import sys
import time

import numpy
from osgeo import ogr
from scipy.spatial.distance import cdist

source = ogr.Open(sys.argv[1])
layer = source.GetLayer(0)
n = int(sys.argv[2])
geometries = []
for feature in layer:
    if len(geometries) == n:
        break
    geometries.append(feature.GetGeometryRef().Clone())
start = time.perf_counter()
centres = numpy.array([(c.GetX(), c.GetY()) for c in (g.Centroid() for g in geometries)])
between = time.perf_counter()
d = cdist(centres, centres)
end = time.perf_counter()
print("work_s %.6f\ncdist_s %.6f\ncells %d" % (end - start, end - between, d.size))
PY
fi
if [ "$mode" = nearest ]; then
  /usr/bin/python3 -c 'import shapely, osgeo' 2>/dev/null || anchor_install python3-shapely python3-gdal
  exec /usr/bin/python3 - "$shp" "$n" <<'PY'
import sys
import time
import warnings

from osgeo import ogr
from shapely import wkb
from shapely.strtree import STRtree

source = ogr.Open(sys.argv[1])
cells = [wkb.loads(bytes(f.GetGeometryRef().ExportToWkb())) for f in source.GetLayer(0)]
n = int(sys.argv[2])
operators = cells[:: 35000 // n][:n]
warnings.simplefilter("ignore")  # STRtree's notice of shapely 2
start = time.perf_counter()
tree = STRtree(operators)
distances = [c.distance(tree.nearest(c)) for c in cells]
work = time.perf_counter() - start
print("work_s %.6f\ncells %d" % (work, len(distances)))
PY
fi
if ! Rscript -e 'quit(status = !("sf" %in% rownames(installed.packages())))' >/dev/null 2>&1; then
  anchor_install r-cran-sf
fi
Rscript --vanilla - "$mode" "$shp" "$n" <<'R'
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(sf))
sf_use_s2(FALSE)
mode <- args[1]
n <- as.integer(args[3])
cells <- st_geometry(st_read(args[2], quiet = TRUE))
st_crs(cells) <- NA
if (mode == "outlines") {
  t <- system.time(d <- st_distance(cells[1:n], cells[1:n]))[["elapsed"]]
  count <- length(d)
} else if (mode == "length") {
  t <- system.time(l <- st_length(st_cast(cells[1:n], "MULTILINESTRING")))[["elapsed"]]
  count <- sum(!is.na(l))
} else if (mode == "surface") {
  t <- system.time(a <- st_area(cells[1:n]))[["elapsed"]]
  count <- sum(!is.na(a))
} else {
  stop("unknown mode ", mode)
}
cat(sprintf("work_s %.6f\ncells %d\n", t, count))
R
