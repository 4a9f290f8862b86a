#!/usr/bin/env bash
# The yardsticks of bench_devices: GDAL drawing the same shapefile.
# Installs gdal-bin through apt when it is missing.
#
#     gdal_devices_anchor.sh png SHAPEFILE OUT.png SIZE
#         gdal_rasterize burns every polygon (its "pop" value) into a
#         SIZE x SIZE byte raster, which gdal_translate writes as PNG.
#     gdal_devices_anchor.sh pdf SHAPEFILE OUT.pdf
#         ogr2ogr writes the polygons as a vector PDF.
set -euo pipefail
if ! command -v gdal_rasterize >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends gdal-bin >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends gdal-bin >&2
  fi
fi
case "$1" in
  png)
    tif="${3%.png}.tif"
    gdal_rasterize -q -a pop -ts "$4" "$4" -ot Byte -of GTiff "$2" "$tif"
    gdal_translate -q -of PNG "$tif" "$3"
    rm -f "$tif" "$3.aux.xml"
    ;;
  pdf)
    rm -f "$3"
    ogr2ogr -f PDF "$3" "$2"
    ;;
  *)
    echo "usage: $0 png|pdf SHAPEFILE OUT [SIZE]" >&2
    exit 2
    ;;
esac
