#!/usr/bin/env bash
# Installs every Debian package Ostrel builds, tests or runs with.
# Does nothing when all of them are present.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config make
  libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libgtk-3-dev libxerces-c-dev libgdal-dev libshp-dev libhpdf-dev libgd-dev
  libcairo2-dev libpango1.0-dev libglib2.0-dev libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev libtiff-dev zlib1g-dev libminizip-dev
  libsqlite3-dev sqlite3 unixodbc-dev odbcinst libsqliteodbc libgoogle-perftools-dev
  xvfb xauth fonts-liberation fonts-dejavu-core
  clang-format python3 python3-shapely libxml2-utils imagemagick unzip zip locales
  emf2svg librsvg2-bin xclip xdotool
  ghostscript poppler-utils qpdf
  gdal-bin
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A decimal-comma locale, so number text is tested under one.
if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
  "${as_root[@]}" sed -i 's/^# *fr_FR.UTF-8 UTF-8/fr_FR.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  "${as_root[@]}" locale-gen >/dev/null
fi
