#!/usr/bin/python3
"""The yardstick of bench_merge: GEOS (shapely's unary_union) on the same
unions. Installs python3-shapely and python3-gdal through apt when they are
missing.

    /usr/bin/python3 merge_anchor.py prepare FOLDER SHAPEFILE SIDE
        Reads the cells of SHAPEFILE (one ring each) with GDAL and writes
        FOLDER/rings.bin: int32 ring count, then per ring int32 point count
        and the points as float64 x, y pairs. Writes FOLDER/group.bin, the
        grouping column (int32 per cell): the square, of a SIDE x SIDE
        partition of the layer's extent, that holds the cell's centroid.

    /usr/bin/python3 merge_anchor.py time FOLDER REPEAT
        Times (best of REPEAT) unary_union of square grids of 10, 30 and 100
        unit cells a side (each into one region), and of the cells of
        FOLDER/rings.bin by their group (one union per group). Prints one
        line per case: "NAME seconds polygons area".

    /usr/bin/python3 merge_anchor.py classes FOLDER REPEAT
        Times (best of REPEAT) unary_union of the cells of FOLDER/rings.bin
        by their class in FOLDER/classes.bin (int32 per cell, one union per
        class). Prints "classes seconds polygons outer_area", the area
        inside the pieces' outer rings (holes filled, as a melt gives them).

    /usr/bin/python3 merge_anchor.py polygonize FOLDER REPEAT WIDTH HEIGHT
        Times (best of REPEAT) what gdal_polygonize.py does, 4-connected, on
        the grid of classes FOLDER/grid.bin (uint8 per cell, rows from the
        bottom, unit cells from the origin): gdal.Polygonize of the raster
        into a layer in memory. Prints "polygonize seconds polygons
        outer_area".

shapely 1.8 (Debian 12) calls GEOS's UnaryUnion once per union; the
polygons are built before the clock starts.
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
from shapely.geometry import Polygon, box  # noqa: E402
from shapely.ops import unary_union  # noqa: E402


def prepare(folder, path, side):
    from osgeo import ogr
    source = ogr.Open(path)
    layer = source.GetLayer()
    min_x, max_x, min_y, max_y = layer.GetExtent()
    rings, groups = [], []
    for feature in layer:
        geometry = feature.GetGeometryRef()
        if geometry.GetGeometryName() == "MULTIPOLYGON":
            geometry = geometry.GetGeometryRef(0)
        ring = np.array(geometry.GetGeometryRef(0).GetPoints(), dtype=np.float64)[:, :2]
        rings.append(ring)
        centre = geometry.Centroid()
        gx = min(side - 1, int((centre.GetX() - min_x) / (max_x - min_x) * side))
        gy = min(side - 1, int((centre.GetY() - min_y) / (max_y - min_y) * side))
        groups.append(gy * side + gx)
    with open(f"{folder}/rings.bin", "wb") as f:
        np.array([len(rings)], dtype=np.int32).tofile(f)
        for ring in rings:
            np.array([len(ring)], dtype=np.int32).tofile(f)
            ring.tofile(f)
    np.array(groups, dtype=np.int32).tofile(f"{folder}/group.bin")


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


def pieces(geometry):
    return len(getattr(geometry, "geoms", [geometry]))


def timing(folder, repeat):
    for n in (10, 30, 100):
        cells = [box(x, y, x + 1, y + 1) for y in range(n) for x in range(n)]
        seconds, union = best(repeat, lambda: unary_union(cells))
        print(f"grid{n} {seconds} {pieces(union)} {union.area}")
    polygons = [Polygon(r) for r in read_rings(folder)]
    group = np.fromfile(f"{folder}/group.bin", dtype=np.int32)
    members = {}
    for k, g in enumerate(group):
        members.setdefault(int(g), []).append(polygons[k])
    groups = [members[g] for g in sorted(members)]
    seconds, unions = best(repeat, lambda: [unary_union(g) for g in groups])
    print(f"cells35k {seconds} {sum(pieces(u) for u in unions)} {sum(u.area for u in unions)}")


def outer_area(geometry):
    return sum(Polygon(p.exterior).area for p in getattr(geometry, "geoms", [geometry]))


def classes(folder, repeat):
    polygons = [Polygon(r) for r in read_rings(folder)]
    members = {}
    for k, c in enumerate(np.fromfile(f"{folder}/classes.bin", dtype=np.int32)):
        members.setdefault(int(c), []).append(polygons[k])
    groups = [members[c] for c in sorted(members)]
    seconds, unions = best(repeat, lambda: [unary_union(g) for g in groups])
    print(f"classes {seconds} {sum(pieces(u) for u in unions)} {sum(outer_area(u) for u in unions)}")


def polygonize(folder, repeat, width, height):
    from osgeo import gdal, ogr
    grid = np.fromfile(f"{folder}/grid.bin", dtype=np.uint8).reshape(height, width)
    raster = gdal.GetDriverByName("MEM").Create("", width, height, 1, gdal.GDT_Byte)
    raster.SetGeoTransform((0, 1, 0, height, 0, -1))
    band = raster.GetRasterBand(1)
    band.WriteArray(grid[::-1, :])
    result = {}

    def work():
        source = ogr.GetDriverByName("Memory").CreateDataSource("")
        layer = source.CreateLayer("classes")
        layer.CreateField(ogr.FieldDefn("class", ogr.OFTInteger))
        gdal.Polygonize(band, None, layer, 0, [], callback=None)
        result["source"] = source
        return layer

    seconds, layer = best(repeat, work)
    count, area = 0, 0.0
    for feature in layer:
        count += 1
        area += feature.GetGeometryRef().GetGeometryRef(0).GetArea()
    print(f"polygonize {seconds} {count} {area}")


if sys.argv[1] == "prepare":
    prepare(sys.argv[2], sys.argv[3], int(sys.argv[4]))
elif sys.argv[1] == "classes":
    classes(sys.argv[2], int(sys.argv[3]))
elif sys.argv[1] == "polygonize":
    polygonize(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
else:
    timing(sys.argv[2], int(sys.argv[3]))
