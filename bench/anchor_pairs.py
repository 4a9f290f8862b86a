"""What the yardsticks of the pair representations share: the centroids
written by anchor_centroids (anchor_setup.sh) and a pair file (a title
line, then "origin>destination" and the value, tab-separated) read into
arrays."""
import csv

import numpy as np


def read_pairs(centres_csv, pairs, skip_self):
    """The centroids by id, then the origins' and destinations' points and
    the values of the pairs whose both ends have a centroid (without the
    pairs of an entity with itself when skip_self), in file order, and the
    reference length: the larger side of the centroids' extent / 20."""
    with open(centres_csv, newline="") as f:
        centres = {r["id"]: (float(r["x"]), float(r["y"])) for r in csv.DictReader(f)}
    starts, ends, values = [], [], []
    with open(pairs, newline="") as f:
        next(f)
        for line in f:
            key, v = line.rstrip("\n").split("\t")
            a, b = key.split(">")
            if (not skip_self or a != b) and a in centres and b in centres:
                starts.append(centres[a])
                ends.append(centres[b])
                values.append(float(v))
    xy = np.array(list(centres.values()))
    reference = max(np.ptp(xy[:, 0]), np.ptp(xy[:, 1])) / 20
    return xy, np.array(starts), np.array(ends), np.array(values), reference
