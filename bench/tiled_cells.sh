#!/usr/bin/env bash
# The larger maps of the benchmarks: the 35,000 cells tiled K x K times
# (translated copies with new identifiers, the table's rows likewise: 140,000
# cells for K = 2, 315,000 for K = 3, 1.26 M for K = 6), made once by the
# shared yardsticks' make_tiled_cells.py (GDAL's Python binding, installed
# through apt when missing) into the cache folder.
#
#     tiled_cells.sh SHARED_DATA K
#
# Prints the folder that holds cells35k/cells35k.shp and
# cells35k/cells35k_data.txt, with "anchors", a link to the shared
# yardsticks' folder the script was found in, so that a benchmark pointed
# at the tiled map (OSTREL_SHARED_DATA) finds them there. The yardsticks'
# folder is $OSTREL_BENCH_ANCHORS, else "anchors" beside SHARED_DATA. The
# cache folder is $OSTREL_BENCH_TOOLS, else ~/.cache/ostrel-bench.
set -euo pipefail
data=$1 k=$2
tools=${OSTREL_BENCH_TOOLS:-$HOME/.cache/ostrel-bench}
out=$tools/cells35k_tiled_$k
anchors=${OSTREL_BENCH_ANCHORS:-$data/../anchors}
script=$anchors/make_tiled_cells.py
if [ ! -f "$out/cells35k/cells35k_data.txt" ]; then
  [ -f "$script" ] || { echo "no $script (set OSTREL_BENCH_ANCHORS to the shared yardsticks' folder)" >&2; exit 1; }
  if ! /usr/bin/python3 -c 'import osgeo' 2>/dev/null; then
    as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends python3-gdal >&2
  fi
  mkdir -p "$tools"
  rm -rf "$out.partial"
  /usr/bin/python3 "$script" "$data" "$out.partial" "$k" >&2
  mv "$out.partial" "$out"
fi
if [ ! -e "$out/anchors" ] && [ -d "$anchors" ]; then
  ln -sfn "$(cd "$anchors" && pwd -P)" "$out/anchors"
fi
echo "$out"
