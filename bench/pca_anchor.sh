#!/usr/bin/env bash
# The yardstick of bench_pca: scikit-learn's PCA on the same table,
# standardised first (each column less its mean, over its population
# standard deviation) as the normed analysis does, every component kept:
# PCA(svd_solver="full").fit_transform gives the coordinates of the
# individuals. Installs python3-sklearn and python3-pandas through apt
# when they are missing (with Debian's default BLAS and LAPACK, as a user
# gets them).
#
#     pca_anchor.sh TABLE N P
#
# TABLE is the tab-separated text table our data modules read: a title
# line, then per row the identifier and the P values; N is its row count.
# Prints "read_s S" (pandas reading the table), "fit_s S" (the
# standardisation and the fit), both timed inside Python, and "lambda1 L"
# (the first eigenvalue of the correlation matrix, the variance brought
# from n - 1 to n).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/anchor_setup.sh"
if ! /usr/bin/python3 -c 'import sklearn, pandas' >/dev/null 2>&1; then
  anchor_install python3-sklearn python3-pandas
fi
exec /usr/bin/python3 - "$1" "$2" "$3" <<'PY'
import sys
import time

import numpy as np
import pandas as pd
from sklearn.decomposition import PCA

path, n, p = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
read = time.perf_counter()
x = pd.read_csv(path, sep="\t", index_col=0).to_numpy(dtype=np.float64)
assert x.shape == (n, p), x.shape
start = time.perf_counter()
print(f"read_s {start - read:.9g}")
z = (x - x.mean(axis=0)) / x.std(axis=0)
pca = PCA(svd_solver="full")
coordinates = pca.fit_transform(z)
fit_s = time.perf_counter() - start
print(f"fit_s {fit_s:.9g}")
print(f"lambda1 {pca.explained_variance_[0] * (n - 1) / n:.17g}")
PY
