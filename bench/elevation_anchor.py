"""The yardstick of bench_elevation: matplotlib's Poly3DCollection
projecting, sorting by depth and drawing the same raised polygons into a
SIZE x SIZE PNG.

    elevation_anchor.py grid N OUT SIZE
        the N x N grid of unit cells holding the benchmark's Gaussian hills
        (numpy, the same formula), each cell a quadrilateral whose corners
        stand at the mean of the cells sharing them (height half the grid's
        side), with its shadow under it: 2 N^2 polygons;
    elevation_anchor.py prisms RINGS OUT SIZE
        the rings and values the benchmark wrote (one line "value x y x y
        ..." per closed polygon): each raised to (v - min) / range x a tenth
        of the map's larger side, with its shadow and one wall per edge.

The view is the module's default (azimuth -70, elevation 20). Prints
"seconds <the timed part>" and "polygons <count>"; the caller times the
whole process too. Installs python3-matplotlib through apt when missing.
"""
import os
import subprocess
import sys
import time

start = time.perf_counter()
try:
    import matplotlib
except ImportError:
    subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "python3-matplotlib"],
                   check=True, stdout=sys.stderr)
    import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np
from mpl_toolkits.mplot3d.art3d import Poly3DCollection


def gaussian_grid(n):
    """Mirrors bench_elevation.cpp's grid_values."""
    i = np.arange(n) + 0.5
    xs, ys = np.meshgrid(i, i)
    field = np.zeros((n, n))
    for cx, cy, h, s in [(0.2, 0.3, 50, 0.05), (0.7, 0.6, 80, 0.08), (0.45, 0.8, 35, 0.04), (0.85, 0.15, 65, 0.06)]:
        field += h * np.exp(-((xs - cx * n) ** 2 + (ys - cy * n) ** 2) / (2 * (s * n) ** 2))
    return field


def grid_polygons(n):
    v = gaussian_grid(n)
    lo, hi = v.min(), v.max()
    height = n * 0.5
    padded = np.pad(v, 1, constant_values=np.nan)
    # Corner (i, j) is shared by cells (i-1..i, j-1..j).
    quads = np.stack([padded[:-1, :-1], padded[:-1, 1:], padded[1:, :-1], padded[1:, 1:]])
    corner = np.nanmean(quads, axis=0)
    z = height * (corner - lo) / (hi - lo)
    polys = []
    shadow = -height / 100
    for j in range(n):
        for i in range(n):
            a, b, c, d = (i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j)
            polys.append([(i, j, shadow), (i, j + 1, shadow), (i + 1, j + 1, shadow), (i + 1, j, shadow)])
            polys.append([(x, y, z[y, x]) for x, y in (a, b, c, d)])
    return polys, (0, n, 0, n, shadow, height)


def prism_polygons(path):
    rings = []
    for line in open(path):
        nums = [float(t) for t in line.split()]
        rings.append((nums[0], np.array(nums[1:]).reshape(-1, 2)))
    values = [v for v, _ in rings]
    lo, hi = min(values), max(values)
    xs = np.concatenate([r[:, 0] for _, r in rings])
    ys = np.concatenate([r[:, 1] for _, r in rings])
    height = max(xs.max() - xs.min(), ys.max() - ys.min()) / 10
    shadow = -height / 100
    polys = []
    for v, r in rings:
        h = height if hi == lo else (v - lo) * height / (hi - lo)
        polys.append([(x, y, h) for x, y in r])
        polys.append([(x, y, shadow) for x, y in r])
        for k in range(1, len(r)):
            polys.append([(r[k - 1][0], r[k - 1][1], shadow), (r[k - 1][0], r[k - 1][1], h), (r[k][0], r[k][1], h),
                          (r[k][0], r[k][1], shadow)])
    return polys, (xs.min(), xs.max(), ys.min(), ys.max(), shadow, height)


kind, source, out, size = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
timed = time.perf_counter()
polys, box = grid_polygons(int(source)) if kind == "grid" else prism_polygons(source)
fig = plt.figure(figsize=(size / 100, size / 100), dpi=100)
ax = fig.add_subplot(projection="3d")
ax.add_collection3d(Poly3DCollection(polys, facecolors="#0099cc", edgecolors="black", linewidths=0.2))
ax.set_xlim(box[0], box[1])
ax.set_ylim(box[2], box[3])
ax.set_zlim(box[4], box[5])
ax.view_init(elev=20, azim=-70)
ax.set_axis_off()
fig.savefig(os.path.join(out, "elevation.png"))
print("seconds", time.perf_counter() - timed)
print("polygons", len(polys))
