#!/usr/bin/python3
"""The yardsticks of bench_canvas. Installs python3-shapely, python3-gdal and
gdal-bin through apt when they are missing.

    /usr/bin/python3 canvas_anchor.py rasterize SHAPEFILE OUT.tif WIDTH HEIGHT REPEAT
        gdal_rasterize burns every cell into a WIDTH x HEIGHT byte raster;
        prints the best of REPEAT runs in seconds.

    /usr/bin/python3 canvas_anchor.py hover SHAPEFILE POINTS.bin REPEAT
        Reads the cells with GDAL, builds a shapely STRtree over them and,
        for every point of POINTS.bin (float64 x, y pairs), finds the cells
        that contain it (tree query, then `contains`). Prints the best of
        REPEAT runs in seconds per point, then the number of points that
        found a cell.
"""
import os
import shutil
import subprocess
import sys
import time
import warnings


def ensure_package(check, package):
    if check():
        return
    root = os.geteuid() == 0
    subprocess.run(([] if root else ["sudo"]) + ["apt-get", "install", "-y", package], check=True,
                   stdout=sys.stderr)


def has_module(name):
    try:
        __import__(name)
        return True
    except ImportError:
        return False


def rasterize(shapefile, out, width, height, repeat):
    ensure_package(lambda: shutil.which("gdal_rasterize"), "gdal-bin")
    best = float("inf")
    for _ in range(repeat):
        if os.path.exists(out):
            os.remove(out)
        start = time.perf_counter()
        subprocess.run(["gdal_rasterize", "-q", "-a", "pop", "-ts", width, height, "-ot", "Byte", "-of", "GTiff",
                        shapefile, out], check=True)
        best = min(best, time.perf_counter() - start)
    print(best)


def hover(shapefile, points_path, repeat):
    ensure_package(lambda: has_module("shapely"), "python3-shapely")
    ensure_package(lambda: has_module("osgeo"), "python3-gdal")
    import numpy as np
    from osgeo import ogr
    from shapely import wkb
    from shapely.geometry import Point
    from shapely.strtree import STRtree
    source = ogr.Open(shapefile)
    cells = [wkb.loads(bytes(f.GetGeometryRef().ExportToWkb())) for f in source.GetLayer()]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # shapely 1.8 announces the 2.0 interface
        tree = STRtree(cells)
    xy = np.fromfile(points_path, dtype=np.float64).reshape(-1, 2)
    points = [Point(x, y) for x, y in xy]
    best, found = float("inf"), 0
    for _ in range(repeat):
        start = time.perf_counter()
        found = 0
        for p in points:
            if any(c.contains(p) for c in tree.query(p)):
                found += 1
        best = min(best, time.perf_counter() - start)
    print(best / len(points), found)


if __name__ == "__main__":
    if sys.argv[1] == "rasterize":
        rasterize(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], int(sys.argv[6]))
    elif sys.argv[1] == "hover":
        hover(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        sys.exit("usage: canvas_anchor.py rasterize|hover ...")
