#!/usr/bin/env bash
# The yardstick of bench_flows: matplotlib drawing the same flows into a
# PNG of the same size, one run per process (the benchmark times the whole
# process). ogr2ogr writes the centroids of the cells (GDAL's SQLite
# dialect, ST_Centroid) as CSV; Python reads them and the pair file
# (columns "pair" = origin ">" destination, and "v") and, as the module
# does with its automatic size, draws a segment per pair between the two
# centroids, as wide as W x |v| / MAX (W = the larger side of the
# centroids' extent / 20, MAX the largest |v|), filled red and outlined in
# black (a wider black segment under a red one), the widest first, in one
# LineCollection each, saved as a SIZE x SIZE PNG. Installs gdal-bin and
# python3-matplotlib through apt when they are missing.
#
#     flows_anchor.sh SHAPEFILE PAIRS_TXT OUT_FOLDER SIZE
#
# Prints "centroids_s" (ogr2ogr), "lines_s" (Python after its imports:
# reading both files and making the segments), "draw_s" (the collections
# and the PNG) and "lines <segments drawn>".
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
shp=$1 pairs=$2 out=$3 size=$4
need=()
command -v ogr2ogr >/dev/null || need+=(gdal-bin)
/usr/bin/python3 -c 'import matplotlib, numpy' 2>/dev/null || need+=(python3-matplotlib python3-numpy)
anchor_install "${need[@]}"
anchor_centroids "$shp" "$out/flow_centres.csv"
/usr/bin/python3 - "$out/flow_centres.csv" "$pairs" "$out/flows_matplotlib.png" "$size" "$(dirname "${BASH_SOURCE[0]}")" <<'PY'
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
from matplotlib.collections import LineCollection

centres_csv, pairs, png, size = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
sys.dont_write_bytecode = True  # nothing written beside the scripts
sys.path.insert(0, sys.argv[5])
from anchor_pairs import read_pairs

start = time.perf_counter()
xy, s, c, v, reference = read_pairs(centres_csv, pairs, skip_self=False)
v = np.abs(v)
order = np.argsort(-v, kind="stable")
segments = np.stack([s[order], c[order]], axis=1)
width = reference * v[order] / v.max()
built = time.perf_counter()
print("lines_s %.6f" % (built - start))
figure = plt.figure(figsize=(size / 100, size / 100), dpi=100)
axes = figure.add_axes([0, 0, 1, 1])
axes.set_axis_off()
lo, hi = xy.min(axis=0) - reference, xy.max(axis=0) + reference
axes.set_xlim(lo[0], hi[0])
axes.set_ylim(lo[1], hi[1])
# Widths in points: map units to pixels (the larger side fills the page),
# pixels to points at 100 dots per inch.
points_per_unit = size / max(hi - lo) * 72 / 100
axes.add_collection(LineCollection(segments, linewidths=width * points_per_unit + 0.5, colors="black"))
axes.add_collection(LineCollection(segments, linewidths=width * points_per_unit, colors="#E00000"))
figure.savefig(png)
print("draw_s %.6f" % (time.perf_counter() - built))
print("lines %d" % len(v))
PY
