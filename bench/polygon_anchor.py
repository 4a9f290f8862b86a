#!/usr/bin/python3
"""The yardstick of bench_polygon: shapely on the same polygons and points.
Installs python3-shapely and python3-gdal through apt when they are missing.

    /usr/bin/python3 polygon_anchor.py prepare FOLDER SHAPEFILE POINTS
        Reads the polygons of SHAPEFILE (one ring each) with GDAL and writes
        FOLDER/rings.bin: int32 ring count, then per ring int32 point count
        and the points as float64 x, y pairs. Draws POINTS probe points
        (fixed seed), each in the box of a random ring, and writes
        FOLDER/cell.bin (int32 ring index), x.bin and y.bin (float64).

    /usr/bin/python3 polygon_anchor.py time FOLDER REPEAT
        Times (best of REPEAT) the areas, the lengths and the points on
        surface of all rings, and the point-in-polygon test of every probe
        point against its ring (shapely.vectorized.contains, one call per
        ring on its points). Writes area.bin, length.bin (float64) and
        contains.bin (uint8). When FOLDER/anchors.bin (float64 x, y per
        ring) is present, counts how many of those points each ring covers.
        Prints "area_s length_s anchor_s contains_s covered_anchors".

shapely 1.8 (Debian 12) vectorises only the point predicates; area, length
and point on surface are one GEOS call per polygon, made from a list
comprehension.
"""
import os
import subprocess
import sys
import time


def ensure(module, package):
    try:
        __import__(module)
    except ImportError:
        root = os.geteuid() == 0
        subprocess.run(([] if root else ["sudo"]) + ["apt-get", "install", "-y", package], check=True,
                       stdout=sys.stderr)


ensure("shapely", "python3-shapely")
ensure("osgeo", "python3-gdal")
import numpy as np  # noqa: E402
import shapely.vectorized  # noqa: E402
from shapely.geometry import Point, Polygon  # noqa: E402


def prepare(folder, path, count):
    from osgeo import ogr
    source = ogr.Open(path)
    layer = source.GetLayer()
    rings = []
    for feature in layer:
        geometry = feature.GetGeometryRef()
        if geometry.GetGeometryName() == "MULTIPOLYGON":
            geometry = geometry.GetGeometryRef(0)
        rings.append(np.array(geometry.GetGeometryRef(0).GetPoints(), dtype=np.float64)[:, :2])
    with open(f"{folder}/rings.bin", "wb") as f:
        np.array([len(rings)], dtype=np.int32).tofile(f)
        for ring in rings:
            np.array([len(ring)], dtype=np.int32).tofile(f)
            ring.tofile(f)
    rng = np.random.default_rng(2020)
    cell = rng.integers(0, len(rings), count).astype(np.int32)
    low = np.array([r.min(axis=0) for r in rings])
    high = np.array([r.max(axis=0) for r in rings])
    t = rng.random((count, 2))
    xy = low[cell] + t * (high[cell] - low[cell])
    cell.tofile(f"{folder}/cell.bin")
    xy[:, 0].copy().tofile(f"{folder}/x.bin")
    xy[:, 1].copy().tofile(f"{folder}/y.bin")


def read_rings(folder):
    data = np.fromfile(f"{folder}/rings.bin", dtype=np.uint8)
    count = int(data[:4].view(np.int32)[0])
    pos = 4
    rings = []
    for _ in range(count):
        n = int(data[pos:pos + 4].view(np.int32)[0])
        pos += 4
        rings.append(data[pos:pos + 16 * n].view(np.float64).reshape(n, 2))
        pos += 16 * n
    return rings


def best(repeat, work):
    result, fastest = None, float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        result = work()
        fastest = min(fastest, time.perf_counter() - start)
    return fastest, result


def timing(folder, repeat):
    polygons = [Polygon(r) for r in read_rings(folder)]
    cell = np.fromfile(f"{folder}/cell.bin", dtype=np.int32)
    x = np.fromfile(f"{folder}/x.bin", dtype=np.float64)
    y = np.fromfile(f"{folder}/y.bin", dtype=np.float64)
    # The points grouped by ring beforehand (not timed).
    order = np.argsort(cell, kind="stable")
    bounds = np.searchsorted(cell[order], np.arange(len(polygons) + 1))
    xs, ys = x[order], y[order]

    area_s, areas = best(repeat, lambda: [p.area for p in polygons])
    length_s, lengths = best(repeat, lambda: [p.length for p in polygons])
    anchor_s, _ = best(repeat, lambda: [p.representative_point() for p in polygons])

    def contains():
        inside = np.empty(len(x), dtype=np.uint8)
        for k, p in enumerate(polygons):
            a, b = bounds[k], bounds[k + 1]
            if b > a:
                inside[order[a:b]] = shapely.vectorized.contains(p, xs[a:b], ys[a:b])
        return inside

    contains_s, inside = best(repeat, contains)
    np.array(areas, dtype=np.float64).tofile(f"{folder}/area.bin")
    np.array(lengths, dtype=np.float64).tofile(f"{folder}/length.bin")
    inside.tofile(f"{folder}/contains.bin")

    covered = -1
    if os.path.exists(f"{folder}/anchors.bin"):
        anchors = np.fromfile(f"{folder}/anchors.bin", dtype=np.float64).reshape(-1, 2)
        covered = sum(1 for p, (ax, ay) in zip(polygons, anchors) if p.covers(Point(ax, ay)))
    print(area_s, length_s, anchor_s, contains_s, covered)


if sys.argv[1] == "prepare":
    prepare(sys.argv[2], sys.argv[3], int(sys.argv[4]))
else:
    timing(sys.argv[2], int(sys.argv[3]))
