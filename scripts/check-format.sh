#!/usr/bin/env bash
# Fails, naming each file, when clang-format would change a C or C++ source
# of the tree. Run from anywhere; build folders are passed over.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root" || exit 2
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/install-deps.sh)"; exit 2; }
bad=$(find . \( -path './build' -o -path './build-*' -o -path './.git' \) -prune -o \
        -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 |
      xargs -0 -n 40 -P "$(nproc)" clang-format --dry-run 2>&1 |
      grep -oE '^[^ :]+\.(cpp|h|c):[0-9]+:[0-9]+: (warning|error)' | cut -d: -f1 | sort -u)
if [ -n "$bad" ]; then
  while read -r f; do echo "not formatted: ${f#./} (clang-format -i ${f#./})"; done <<<"$bad"
  exit 1
fi
echo "every source is formatted"
