#!/usr/bin/env bash
# The yardstick of bench_surch_wizard on the dBase link table: GDAL's
# ogrinfo printing the first 30 records of the table, the whole process
# timed (start included), as the wizard's preview reads them. Installs
# gdal-bin through apt when ogrinfo is missing.
#
#     surch_wizard_anchor.sh DBF
#
# Prints "seconds rows" (rows: the records printed).
set -euo pipefail
if ! command -v ogrinfo >/dev/null; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends gdal-bin >&2
fi
layer=$(basename "$1" .dbf)
start=$(date +%s.%N)
rows=$(ogrinfo -q "$1" -sql "SELECT * FROM \"$layer\" LIMIT 30" | grep -c "^OGRFeature")
end=$(date +%s.%N)
echo "$(echo "$end - $start" | bc -l) $rows"
