#!/usr/bin/env bash
# The Jenks yardstick of bench_thematic_map: simple-statistics' ckmeans
# (exact one-dimensional k-means, npm; installed once into the cache folder
# through npm, itself installed through apt when missing) run by the shared
# yardsticks' ckmeans_anchor.js on a column of a table.
#
#     ckmeans_anchor.sh ANCHOR_JS TABLE COLUMN K RUNS
#
# Prints "seconds <best of RUNS, ckmeans alone, its sort included>" and
# "minima <the smallest value of each class>". The cache folder is
# $OSTREL_BENCH_TOOLS, else ~/.cache/ostrel-bench.
set -euo pipefail
anchor=$1 table=$2 column=$3 k=$4 runs=${5:-3}
tools=${OSTREL_BENCH_TOOLS:-$HOME/.cache/ostrel-bench}
if [ ! -d "$tools/node_modules/simple-statistics" ]; then
  if ! command -v npm >/dev/null; then
    as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends nodejs npm >&2
  fi
  mkdir -p "$tools"
  npm install --prefix "$tools" --no-audit --no-fund --silent simple-statistics >&2
fi
export SS_PATH=$tools/node_modules/simple-statistics
best= minima=
for _ in $(seq 1 "$runs"); do
  out=$(node "$anchor" "$table" "$column" "$k")
  seconds=$(awk '$1 == "n" { print $4 }' <<< "$out")
  minima=$(awk '$1 == "minima" { $1 = ""; print substr($0, 2) }' <<< "$out")
  best=$(awk -v s="$seconds" -v b="$best" 'BEGIN { if (b == "" || s < b) b = s; print b }')
done
echo "seconds $best"
echo "minima $minima"
