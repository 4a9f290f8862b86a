#!/usr/bin/env bash
# The yardsticks of bench_hac, one classification per process (the
# benchmark times the whole process):
#
#   hac_anchor.sh TOOL FILE N P METHOD
#
# FILE holds the N x P table as float64 values, row after row; it is
# centred and divided by each column's population deviation, as the
# module does. TOOL "scipy": scipy.cluster.hierarchy.linkage on the rows
# (its own distances, then its search); TOOL "fastcluster": for "ward"
# and "centroid" fastcluster.linkage_vector (the rows only, no table of
# distances), for "average" fastcluster.linkage (the table). METHOD is
# "ward", "average" or "centroid", all on Euclidean distances.
#
# Prints "work_s" (the classification inside Python, reading and start-up
# left out: a warm figure), "levels", the sum of the merge levels as the
# module gives them (Ward: height^2 / (2N); the others: the height), and
# "shape", the sum of each merge's level times the leaves it joins (two
# trees with the same levels in other groups differ there; Ward's levels
# alone always add up to the total inertia).
# Installs python3-numpy, python3-scipy and python3-fastcluster through apt
# when they are missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
if ! /usr/bin/python3 -c 'import numpy, scipy.cluster.hierarchy, fastcluster' >/dev/null 2>&1; then
  anchor_install python3-numpy python3-scipy python3-fastcluster
fi
exec /usr/bin/python3 - "$@" <<'PY'
import sys
import time

import numpy as np

tool, path, n, p, method = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
if tool == "scipy":
    from scipy.cluster.hierarchy import linkage
else:
    import fastcluster
x = np.fromfile(path, dtype="<f8", count=n * p).reshape(n, p)
z = (x - x.mean(axis=0)) / x.std(axis=0)
start = time.perf_counter()
if tool == "scipy":
    h = linkage(z, method=method)
elif method in ("ward", "centroid"):
    h = fastcluster.linkage_vector(z, method=method)
else:
    h = fastcluster.linkage(z, method=method)
work = time.perf_counter() - start
heights = h[:, 2]
levels = heights**2 / (2 * n) if method == "ward" else heights
print("work_s %.9g" % work)
print("levels %.17g" % levels.sum())
print("shape %.17g" % (levels * h[:, 3]).sum())
PY
