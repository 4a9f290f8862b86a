#!/usr/bin/env bash
# The matrices of bench_flows, made once into the cache folder from the
# 35,000 cells of the shared data:
#   cells35k_touch.txt  every ordered pair of cells whose polygons touch
#                       (shapely's STRtree, then touches), about 6 per cell;
#   cells1000_dense.txt every ordered pair of two different cells among the
#                       first 1,000 of the map (999,000 pairs).
# Both are tab-separated with a title line: "pair" (origin id ">"
# destination id, the data module's matrix key) and "v" = pop of the
# origin x pop of the destination / the distance between their centroids,
# in the map's order, origin first. The cells are read through ogr2ogr
# (gdal-bin) as WKT; shapely (python3-shapely) is installed through apt
# when it is missing.
#
#     cells_matrices.sh SHARED_DATA
#
# Prints the folder holding the files (one made before is kept). The cache folder is
# $OSTREL_BENCH_TOOLS, else ~/.cache/ostrel-bench.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
data=$1
tools=${OSTREL_BENCH_TOOLS:-$HOME/.cache/ostrel-bench}
out=$tools/cells35k_matrices
if [ ! -f "$out/cells2000_dense.txt" ]; then
  need=()
  command -v ogr2ogr >/dev/null || need+=(gdal-bin)
  /usr/bin/python3 -c 'import shapely' 2>/dev/null || need+=(python3-shapely)
  anchor_install "${need[@]}"
  rm -rf "$out.partial"
  mkdir -p "$out.partial"
  [ -d "$out" ] && cp -l "$out"/*.txt "$out.partial"/ 2>/dev/null || true
  ogr2ogr -f CSV "$out.partial/cells.csv" "$data/cells35k/cells35k.shp" -lco GEOMETRY=AS_WKT
  /usr/bin/python3 - "$out.partial" <<'PY'
import csv
import math
import os
import sys

import warnings

from shapely import wkt
from shapely.strtree import STRtree

warnings.simplefilter("ignore")  # shapely 1.8 announces the STRtree of 2.0
folder = sys.argv[1]
csv.field_size_limit(1 << 30)
rows = list(csv.DictReader(open(folder + "/cells.csv", newline="")))
ids = [r["id"] for r in rows]
pops = [float(r["pop"]) for r in rows]
shapes = [wkt.loads(r["WKT"]) for r in rows]
centres = [(s.centroid.x, s.centroid.y) for s in shapes]


def value(a, b):
    return pops[a] * pops[b] / math.dist(centres[a], centres[b])


def dense(n):
    name = "%s/cells%d_dense.txt" % (folder, n)
    if os.path.exists(name):
        return
    with open(name, "w", newline="") as out:
        out.write("pair\tv\n")
        for a in range(n):
            for b in range(n):
                if a != b:
                    out.write("%s>%s\t%.17g\n" % (ids[a], ids[b], value(a, b)))


if not os.path.exists(folder + "/cells35k_touch.txt"):
    tree = STRtree(shapes)
    if hasattr(tree, "query_items"):  # shapely 1.8: the indices of the boxes met
        near = lambda k: tree.query_items(shapes[k])
    else:  # shapely 2
        near = lambda k: tree.query(shapes[k])
    with open(folder + "/cells35k_touch.txt", "w", newline="") as out:
        out.write("pair\tv\n")
        pairs = 0
        for a in range(len(shapes)):
            for b in sorted(int(i) for i in near(a)):
                if b != a and shapes[a].touches(shapes[b]):
                    out.write("%s>%s\t%.17g\n" % (ids[a], ids[b], value(a, b)))
                    pairs += 1
    print("%d touching pairs" % pairs, file=sys.stderr)
dense(1000)
dense(2000)
PY
  rm -f "$out.partial/cells.csv"
  rm -rf "$out"
  mv "$out.partial" "$out"
fi
echo "$out"
