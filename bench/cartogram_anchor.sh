#!/usr/bin/env bash
# The yardstick of bench_cartogram: the numpy transcription of the
# cartogram (tests/fixtures/modules/area/cartog/make_cartogram.py, imported,
# so its own measuring and deforming are timed) on the same map and values
# as the module. The records are read from the shapefile as that script
# reads them: the first LIMIT records (0: all), those with a value of at
# least 0 in the dbf's FIELD, each by its largest ring. Installs numpy and
# shapely through apt when they are missing.
#
#     cartogram_anchor.sh SHAPEFILE FIELD LIMIT PASSES RUNS
#
# Prints "seconds_per_pass <best of RUNS, the whole cartogram of PASSES
# passes over PASSES>", "polygons <taken>" and "vertices <their points>".
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
shp=$1 field=$2 limit=$3 passes=$4 runs=${5:-3}
if ! /usr/bin/python3 -c 'import numpy, shapely' 2>/dev/null; then
  anchor_install python3-numpy python3-shapely
fi
script_folder="$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/modules/area/cartog"
PYTHONPATH="$script_folder" /usr/bin/python3 - "$shp" "$field" "$limit" "$passes" "$runs" <<'EOF'
import sys
import time

import numpy as np

import make_cartogram as mc

shp, field, limit, passes, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
records = mc.read_rings(shp)
texts = mc.read_dbf(shp[:-4] + ".dbf", field)
if limit > 0:
    records, texts = records[:limit], texts[:limit]


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


values = [number(t) for t in texts]
kept = [i for i, record in enumerate(records) if record and values[i] is not None and values[i] >= 0]
rings = [max(records[i], key=mc.area) for i in kept]
values = np.array([values[i] for i in kept])
best = None
for _ in range(runs):
    start = time.perf_counter()
    mc.cartogram(rings, values, passes)
    seconds = time.perf_counter() - start
    best = seconds if best is None or seconds < best else best
print("seconds_per_pass %.9g" % (best / passes))
print("polygons %d" % len(rings))
print("vertices %d" % sum(len(r) for r in rings))
EOF
