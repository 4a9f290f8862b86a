#!/usr/bin/env bash
# The yardstick of bench_thematic_map: mapshaper (the npm package, installed
# once into a cache folder through npm, itself installed through apt when
# missing) reading the 35,000 cells, joining
# their table, classifying the density into 7 quantile classes and writing
# the map as SVG, in one command, as a user runs it.
#
#     mapshaper_anchor.sh SHAPEFILE TABLE OUT_FOLDER RUNS
#
# Prints "seconds <best of RUNS, whole command>" and "features <count of
# SVG paths>". With RUNS "once" the script becomes the command (exec, its
# output dropped), so that a caller measures mapshaper as a whole process
# (time, peak memory); with RUNS "install" it only installs mapshaper. The
# cache folder is $OSTREL_BENCH_TOOLS, else ~/.cache/ostrel-bench.
set -euo pipefail
shp=$1 table=$2 out=$3 runs=${4:-3}
tools=${OSTREL_BENCH_TOOLS:-$HOME/.cache/ostrel-bench}
mapshaper=$tools/node_modules/.bin/mapshaper
if [ ! -x "$mapshaper" ]; then
  if ! command -v npm >/dev/null; then
    as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm >&2
  fi
  mkdir -p "$tools"
  npm install --prefix "$tools" --no-audit --no-fund --silent mapshaper >&2
fi
command=("$mapshaper" -i "$shp" -join "$table" keys=id,id string-fields=id force
  -classify field=density classes=7 method=quantile colors=Blues
  -o "$out/cells_mapshaper.svg")
case $runs in
  install) exit 0 ;;
  once) exec "${command[@]}" >/dev/null 2>&1 ;;
esac
best=
for _ in $(seq 1 "$runs"); do
  start=$(date +%s.%N)
  "${command[@]}" >/dev/null 2>&1
  end=$(date +%s.%N)
  best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; if (b == "" || t < b) b = t; print b }')
done
echo "seconds $best"
echo "features $(grep -c '<path' "$out/cells_mapshaper.svg" || true)"
