#!/usr/bin/env bash
# Installs every Debian package Ostrel builds, tests or runs with, and the
# packages named as arguments (a benchmark's yardsticks, the fuzz compiler).
# When all are present it does nothing and asks no server: one look into
# the package database. When another install holds the package manager's
# lock, it waits for it, up to OSTREL_APT_WAIT seconds (600 by default),
# says so, and fails with a message naming the lock when the wait is over.
set -euo pipefail

packages=(
  g++ clang libclang-rt-14-dev cmake ninja-build ccache pkg-config make lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libgtk-3-dev libxerces-c-dev libgdal-dev libshp-dev libhpdf-dev libgd-dev
  libcairo2-dev libpango1.0-dev libglib2.0-dev libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev libtiff-dev zlib1g-dev libminizip-dev
  libsqlite3-dev sqlite3 unixodbc-dev odbcinst libsqliteodbc libgoogle-perftools-dev libeigen3-dev
  xvfb xauth fonts-liberation fonts-dejavu-core
  clang-format python3 python3-shapely libxml2-utils imagemagick unzip zip locales
  emf2svg librsvg2-bin xclip xdotool
  ghostscript poppler-utils qpdf pngcheck
  gdal-bin
  "$@"
)

# One query for all of them; a package the database does not know at all
# is missing too.
declare -A present=()
while read -r name status; do
  [ "$status" = installed ] && present[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${present[$p]:-}" ] || missing+=("$p")
done

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

wait_limit=${OSTREL_APT_WAIT:-600}

# Runs apt-get; while another install holds the lock, waits and tries again.
apt_get() {
  local waited=0 told=0 errors
  errors=$(mktemp)
  while :; do
    if "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=5 "$@" 2>"$errors"; then
      rm -f "$errors"
      return 0
    fi
    if ! grep -q 'Could not get lock\|Unable to acquire the dpkg frontend lock\|Unable to lock' "$errors"; then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    if [ "$waited" -ge "$wait_limit" ]; then
      echo "Another package install still holds the package manager's lock after ${waited} s:" >&2
      cat "$errors" >&2
      echo "Let it finish (or end it), then run this command again." >&2
      rm -f "$errors"
      return 1
    fi
    if [ "$told" -eq 0 ]; then
      echo "Another package install holds the package manager's lock; waiting for it (up to ${wait_limit} s)..." >&2
      told=1
    fi
    sleep 5
    waited=$((waited + 10))
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt_get update
  apt_get install -y --no-install-recommends "${missing[@]}"
fi

# A decimal-comma locale, so number text is tested under one.
if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
  "${as_root[@]}" sed -i 's/^# *fr_FR.UTF-8 UTF-8/fr_FR.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  "${as_root[@]}" locale-gen >/dev/null
fi
