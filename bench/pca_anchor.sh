#!/usr/bin/env bash
# The yardstick of bench_pca: scikit-learn's PCA on the same table,
# standardised first (each column less its mean, over its population
# standard deviation) as the normed analysis does, every component kept:
# PCA(svd_solver="full").fit_transform gives the coordinates of the
# individuals. Installs python3-sklearn through apt when it is missing
# (with Debian's default BLAS and LAPACK, as a user gets them).
#
#     pca_anchor.sh FILE N P
#
# FILE holds the n x p table as float64 values, row after row. Prints
# "fit_s S" (the standardisation and the fit, timed inside Python) and
# "lambda1 L" (the first eigenvalue of the correlation matrix, the variance
# brought from n - 1 to n).
set -euo pipefail
if ! /usr/bin/python3 -c 'import sklearn' >/dev/null 2>&1; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends python3-sklearn >&2
fi
exec /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import sys
import time

import numpy as np
from sklearn.decomposition import PCA

path, n, p = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
x = np.fromfile(path, dtype=np.float64).reshape(n, p)
start = time.perf_counter()
z = (x - x.mean(axis=0)) / x.std(axis=0)
pca = PCA(svd_solver="full")
coordinates = pca.fit_transform(z)
fit_s = time.perf_counter() - start
print(f"fit_s {fit_s:.9g}")
print(f"lambda1 {pca.explained_variance_[0] * (n - 1) / n:.17g}")
PY
