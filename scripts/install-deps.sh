#!/usr/bin/env bash
# Installs every Debian package Ostrel builds, tests or runs with.
# Does nothing when all of them are present.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config make
  libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libxerces-c-dev libgdal-dev libshp-dev libhpdf-dev libgd-dev
  libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev libtiff-dev zlib1g-dev libminizip-dev
  libsqlite3-dev sqlite3 unixodbc-dev odbcinst libsqliteodbc
  xvfb xauth fonts-liberation fonts-dejavu-core
  python3 python3-shapely libxml2-utils imagemagick unzip zip
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
