#!/usr/bin/env bash
# The yardstick of bench_histograms: matplotlib drawing the same bar charts,
# one run per process (the benchmark times the whole process). ogr2ogr
# writes the centroids of the cells (GDAL's SQLite dialect, ST_Centroid) as
# CSV; Python reads them and the table's pop, area_km2 and density, and
# draws per cell three bars side by side as the module does: the largest
# absolute value M over the three columns, the reference length R = the
# larger side of the map / 20, bar width R / 4, bar k of height v x R / M
# from 0, the chart centred on the centroid; the 105,000 Rectangles through
# one PatchCollection, saved as a SIZE x SIZE PNG. Installs gdal-bin and
# python3-matplotlib through apt when they are missing.
#
#     hist_anchor.sh SHAPEFILE TABLE OUT_FOLDER SIZE
#
# Prints "centroids_s" (ogr2ogr), "draw_s" (Python after its imports:
# reading, building, drawing, saving) and "bars <rectangles drawn>".
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
shp=$1 table=$2 out=$3 size=$4
need=()
command -v ogr2ogr >/dev/null || need+=(gdal-bin)
/usr/bin/python3 -c 'import matplotlib' 2>/dev/null || need+=(python3-matplotlib)
anchor_install "${need[@]}"
anchor_centroids "$shp" "$out/hist_centres.csv"
/usr/bin/python3 - "$out/hist_centres.csv" "$table" "$out/hist_matplotlib.png" "$size" <<'PY'
import csv
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib.collections import PatchCollection
from matplotlib.patches import Rectangle

centres_csv, table, png, size = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
start = time.perf_counter()
centres = {r["id"]: (float(r["x"]), float(r["y"])) for r in csv.DictReader(open(centres_csv, newline=""))}
rows = list(csv.reader(open(table, newline=""), delimiter="\t"))[1:]
values = [(r[0], [float(v) for v in r[1:4]]) for r in rows if r[0] in centres]
xs = [c[0] for c in centres.values()]
ys = [c[1] for c in centres.values()]
reference = max(max(xs) - min(xs), max(ys) - min(ys)) / 20
width = reference / 4
largest = max(abs(x) for _, v in values for x in v)
bars = []
for key, v in values:
    lengths = [x * reference / largest for x in v]
    low, high = min(0.0, *lengths), max(0.0, *lengths)
    cx, cy = centres[key]
    x0, y0 = cx - len(v) * width / 2, cy - (low + high) / 2
    for k, length in enumerate(lengths):
        bars.append(Rectangle((x0 + k * width, y0 + min(length, 0.0)), width, abs(length)))
figure = plt.figure(figsize=(size / 100, size / 100), dpi=100)
axes = figure.add_axes([0, 0, 1, 1])
axes.set_axis_off()
colours = ["#EB0000", "#00D8C3", "#FFB700"] * len(values)
axes.add_collection(PatchCollection(bars, facecolors=colours[: len(bars)], edgecolors="black", linewidths=0.2))
axes.set_xlim(min(xs) - reference, max(xs) + reference)
axes.set_ylim(min(ys) - reference, max(ys) + reference)
figure.savefig(png)
plt.close(figure)
print("draw_s %.6f" % (time.perf_counter() - start))
print("bars %d" % len(bars))
PY
