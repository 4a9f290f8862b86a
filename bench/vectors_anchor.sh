#!/usr/bin/env bash
# The yardstick of bench_vectors: matplotlib's quiver drawing the same
# arrows, one run per process (the benchmark times the whole process).
# ogr2ogr writes the centroids of the cells (GDAL's SQLite dialect,
# ST_Centroid) as CSV; Python reads them and the pair file (columns "pair"
# = origin ">" destination, and "v") and makes, as the module does with its
# automatic size, an arrow per pair of two different cells with v > 0: from
# the origin's centroid S towards the destination's C, of length L x v /
# MAX (L = the larger side of the centroids' extent / 20, MAX the largest
# v), shaft L / 10 wide, head twice as wide; one quiver call in data units,
# filled and outlined, saved as a SIZE x SIZE PNG. Installs gdal-bin and
# python3-matplotlib through apt when they are missing.
#
#     vectors_anchor.sh SHAPEFILE PAIRS_TXT OUT_FOLDER SIZE
#
# Prints "centroids_s" (ogr2ogr), "arrows_s" (Python after its imports:
# reading both files and making the arrows), "draw_s" (quiver and the
# PNG) and "arrows <arrows drawn>".
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
shp=$1 pairs=$2 out=$3 size=$4
need=()
command -v ogr2ogr >/dev/null || need+=(gdal-bin)
/usr/bin/python3 -c 'import matplotlib, numpy' 2>/dev/null || need+=(python3-matplotlib python3-numpy)
anchor_install "${need[@]}"
anchor_centroids "$shp" "$out/vect_centres.csv"
/usr/bin/python3 - "$out/vect_centres.csv" "$pairs" "$out/vectors_quiver.png" "$size" "$(dirname "${BASH_SOURCE[0]}")" <<'PY'
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

centres_csv, pairs, png, size = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
sys.dont_write_bytecode = True  # nothing written beside the scripts
sys.path.insert(0, sys.argv[5])
from anchor_pairs import read_pairs

start = time.perf_counter()
xy, s, c, v, reference = read_pairs(centres_csv, pairs, skip_self=True)
length = reference * v / v.max()
d = c - s
norm = np.hypot(d[:, 0], d[:, 1])
keep = (v > 0) & (norm > 0) & (length > 0)
uv = d[keep] * (length[keep] / norm[keep])[:, None]
p = s[keep]
built = time.perf_counter()
print("arrows_s %.6f" % (built - start))
figure = plt.figure(figsize=(size / 100, size / 100), dpi=100)
axes = figure.add_axes([0, 0, 1, 1])
axes.set_axis_off()
axes.quiver(p[:, 0], p[:, 1], uv[:, 0], uv[:, 1], angles="xy", scale_units="xy", scale=1, units="xy",
            width=reference / 10, headwidth=2, headlength=1, headaxislength=1, minlength=0,
            color="#00A0FF", edgecolor="black", linewidth=0.2)
axes.set_xlim(xy[:, 0].min() - reference, xy[:, 0].max() + reference)
axes.set_ylim(xy[:, 1].min() - reference, xy[:, 1].max() + reference)
figure.savefig(png)
plt.close(figure)
print("draw_s %.6f" % (time.perf_counter() - built))
print("arrows %d" % len(p))
PY
