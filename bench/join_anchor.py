#!/usr/bin/python3
"""The yardstick of bench_input_join: pandas reading the same data table
and merging it with the same map identifiers.

    /usr/bin/python3 join_anchor.py DATA IDS REPEAT
        DATA: the tab-separated table (title line, "----" missing);
        IDS: one map identifier per line, in map order.
        Times (best of REPEAT) read_csv of DATA followed by a left merge of
        the identifiers with every column, and the merge alone. Prints
        "read_merge SECONDS", "merge SECONDS" and "sums POP AREA DENSITY"
        (the sums over the merged rows, missing values left out).
"""
import sys
import time

import pandas as pd

data, ids_file, repeat = sys.argv[1], sys.argv[2], int(sys.argv[3])
ids = pd.DataFrame({"id": [line.rstrip("\n") for line in open(ids_file)]})
best_all = best_merge = float("inf")
for _ in range(repeat):
    t0 = time.perf_counter()
    table = pd.read_csv(data, sep="\t", na_values=["----"], keep_default_na=False, dtype={"id": str})
    t1 = time.perf_counter()
    merged = ids.merge(table.drop_duplicates("id", keep="last"), on="id", how="left")
    t2 = time.perf_counter()
    best_all = min(best_all, t2 - t0)
    best_merge = min(best_merge, t2 - t1)
print("read_merge", best_all)
print("merge", best_merge)
cols = [c for c in merged.columns if c != "id"]
print("sums", " ".join(repr(float(merged[c].sum())) for c in cols))
