"""The yardstick of bench_pies: matplotlib drawing the same pies.

For every cell of the shared tessellation, a pie at its centroid with one
wedge per column (pop, area_km2, density), the wedges sharing the circle
as the values share their total, the diameter sqrt(T / Tmax) x the map's
larger side / 20; 35,000 pies of three Wedges drawn through one
PatchCollection and saved as a SIZE x SIZE PNG. The centroids come from
GDAL's SQLite dialect once, before the timing; the timed part reads the
values from that CSV, builds the wedges, draws and saves.

    pies_anchor.py SHAPEFILE TABLE OUT_FOLDER SIZE RUNS

Prints "seconds <best of RUNS>" and "wedges <wedges drawn>". Installs
python3-matplotlib through apt when it is missing.
"""
import csv
import math
import os
import subprocess
import sys
import time

try:
    import matplotlib
except ImportError:
    subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "python3-matplotlib"],
                   check=True, stdout=sys.stderr)
    import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib.collections import PatchCollection
from matplotlib.patches import Wedge

shp, table, out, size, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
layer = os.path.splitext(os.path.basename(shp))[0]
centres_csv = os.path.join(out, "pies_centres.csv")
subprocess.run(["ogr2ogr", "-f", "CSV", centres_csv, shp, "-dialect", "SQLite", "-sql",
                f'SELECT id, ST_X(ST_Centroid(geometry)) AS x, ST_Y(ST_Centroid(geometry)) AS y FROM "{layer}"'],
               check=True)


def draw():
    centres = {r["id"]: (float(r["x"]), float(r["y"])) for r in csv.DictReader(open(centres_csv, newline=""))}
    rows = list(csv.reader(open(table, newline=""), delimiter="\t"))[1:]
    values = [(r[0], [float(v) for v in r[1:4]]) for r in rows]
    xs = [c[0] for c in centres.values()]
    ys = [c[1] for c in centres.values()]
    side = max(max(xs) - min(xs), max(ys) - min(ys)) / 20
    tmax = max(sum(v) for _, v in values)
    wedges = []
    for key, v in values:
        total = sum(v)
        if key not in centres or total <= 0:
            continue
        radius = math.sqrt(total / tmax) * side / 2
        start = 0.0
        for x in v:
            end = start + 360.0 * x / total
            wedges.append(Wedge(centres[key], radius, start, end))
            start = end
    figure = plt.figure(figsize=(size / 100, size / 100), dpi=100)
    axes = figure.add_axes([0, 0, 1, 1])
    axes.set_axis_off()
    colours = ["#EB0000", "#00D8C3", "#FFB700"] * (len(wedges) // 3 + 1)
    axes.add_collection(PatchCollection(wedges, facecolors=colours[: len(wedges)], edgecolors="black",
                                        linewidths=0.2))
    axes.set_xlim(min(xs) - side, max(xs) + side)
    axes.set_ylim(min(ys) - side, max(ys) + side)
    figure.savefig(os.path.join(out, "pies_matplotlib.png"))
    plt.close(figure)
    return len(wedges)


best = None
count = 0
for _ in range(runs):
    t0 = time.perf_counter()
    count = draw()
    t = time.perf_counter() - t0
    best = t if best is None or t < best else best
print(f"seconds {best}")
print(f"wedges {count}")
