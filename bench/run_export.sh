#!/usr/bin/env bash
# export-image of 4,000 land tiles against writing the same PNG files with
# QImage::save (bench/bench_export.cpp: the same decoders, one file after
# the other, nothing synced):
#
#   bench/run_export.sh [BUILD_DIR]     (default: build-bench beside this folder's parent)
#
#   RUNS    pairs (default 11)
#   TILES   land tiles (default 4000)
#
# Each run writes into an empty folder; the median of the pairs' ratios
# counts (goal: 1.5).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$repo/build-bench}")
runs=${RUNS:-11}
tiles=${TILES:-4000}

source "$repo/bench/pairs.sh"
build_targets mendkit-cli mendkit-cli-pictures bench_export
cli=$build/mendkit-cli
baseline=$build/bench/bench_export

# Below the build folder: the file system the exports are meant for, not a
# temporary one in memory.
work=$(mktemp -d "$build/export-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=$work/no-wine TMPDIR=$work
cd "$work"
"$baseline" make tiles.muo "$tiles"

ours_run() { rm -rf ours; seconds_of "$cli" export-image tiles.muo --kind Art --dir ours; }
qimage_run() { rm -rf qimage; seconds_of "$baseline" qimage tiles.muo qimage; }

ours_run >/dev/null
[ "$(ls ours | wc -l)" -eq "$tiles" ] || { echo "export-image wrote $(ls ours | wc -l) files" >&2; exit 1; }
printf '%-24s %9s %9s %6s %6s %4s\n' run "ours ms" "Qt ms" ratio goal met
paired_row "export-image $tiles tiles" 24 1.5 ours_run qimage_run
