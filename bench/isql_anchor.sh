#!/usr/bin/env bash
# The yardstick of bench_odbc: unixODBC's own isql reading every row of the
# request through the same driver and data source (the whole process,
# start included). Installs unixODBC's tools when isql is missing.
#
#     isql_anchor.sh DSN REQUEST
#
# The environment gives ODBCSYSINI and ODBCINI. Prints "seconds rows".
set -euo pipefail
if ! command -v isql >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends unixodbc >&2
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends unixodbc >&2
  fi
fi
start=$(date +%s.%N)
rows=$(echo "$2" | isql "$1" -b -x0x09 -L1000 | wc -l)
end=$(date +%s.%N)
echo "$(echo "$end - $start" | bc -l) $rows"
