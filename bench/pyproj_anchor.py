#!/usr/bin/python3
"""The yardstick of bench_projections: pyproj's Transformer on the same
points. Installs python3-pyproj through apt when it is missing.

    /usr/bin/python3 pyproj_anchor.py FOLDER REPEAT NAME PROJ-STRING

FOLDER holds lon.bin and lat.bin (float64, degrees). The operation is timed
forward and back (in place, REPEAT times, the best kept); its forward result
is written to FOLDER/x.bin and y.bin. Prints "forward_seconds
inverse_seconds".
"""
import subprocess
import sys
import time


def ensure_pyproj():
    try:
        import pyproj  # noqa: F401
    except ImportError:
        root = subprocess.run(["id", "-u"], capture_output=True, text=True).stdout.strip() == "0"
        subprocess.run(([] if root else ["sudo"]) + ["apt-get", "install", "-y", "python3-pyproj"], check=True,
                       stdout=sys.stderr)


ensure_pyproj()
import numpy as np  # noqa: E402
from pyproj import Transformer  # noqa: E402
from pyproj.enums import TransformDirection  # noqa: E402

folder, repeat, name, proj = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
lon = np.fromfile(f"{folder}/lon.bin", dtype=np.float64)
lat = np.fromfile(f"{folder}/lat.bin", dtype=np.float64)
t = Transformer.from_pipeline(f"+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step {proj}")

best_forward = best_inverse = float("inf")
for _ in range(repeat):
    x = lon.copy()
    y = lat.copy()
    start = time.perf_counter()
    t.transform(x, y, inplace=True)
    middle = time.perf_counter()
    x.tofile(f"{folder}/x.bin")
    y.tofile(f"{folder}/y.bin")
    middle_end = time.perf_counter()
    t.transform(x, y, direction=TransformDirection.INVERSE, inplace=True)
    end = time.perf_counter()
    best_forward = min(best_forward, middle - start)
    best_inverse = min(best_inverse, end - middle_end)
print(best_forward, best_inverse)
