#!/usr/bin/env bash
# Installs clang and libFuzzer when missing, builds the fuzz targets (preset
# "fuzz") and runs each for SECONDS (60 by default) from its seeds
# (fuzz/seeds/<name>), its corpus growing in build/fuzz/corpus/<name>.
# A target that finds a crash stops there and leaves its input in
# build/fuzz/findings; the script then fails, naming it.
#
#   ./scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh clang lld libclang-rt-14-dev
seconds=${1:-60}
shift || true
[ -f build/fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
cmake --build build/fuzz

# The seed folder of a target: its name without "fuzz_", or the format it
# reads when several targets share one.
seeds_of() {
  case $1 in
  fuzz_picture_loader) echo fuzz/seeds/picture ;;
  fuzz_xml_parser | fuzz_data_tree_xml) echo fuzz/seeds/xml ;;
  *) echo "fuzz/seeds/${1#fuzz_}" ;;
  esac
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in build/fuzz/fuzz/fuzz_*; do
    [ -x "$t" ] && targets+=("$(basename "$t")")
  done
fi

mkdir -p build/fuzz/findings
failed=()
for name in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=$(seeds_of "$name")
  options=(-max_total_time="$seconds" -artifact_prefix="build/fuzz/findings/$name-" -print_final_stats=1)
  [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
  [ -f "fuzz/${name#fuzz_}.dict" ] && options+=(-dict="fuzz/${name#fuzz_}.dict")
  echo "== $name ($seconds s)"
  if ! "build/fuzz/fuzz/$name" "${options[@]}" "$corpus" $([ -d "$seeds" ] && echo "$seeds") \
      >"build/fuzz/$name.log" 2>&1; then
    failed+=("$name")
    tail -n 40 "build/fuzz/$name.log"
  fi
  grep -E '^stat::number_of_executed_units|^Done [0-9]+ runs' "build/fuzz/$name.log" | tail -n 2 || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Findings (inputs in build/fuzz/findings): ${failed[*]}" >&2
  exit 1
fi
echo "No finding in ${#targets[@]} targets."
