#!/usr/bin/env bash
# The command line's fixed cost: the time of a run that does next to nothing
# against a trivial Qt Core program (bench/trivial_core.cpp) that starts its
# application object, prints a line and ends:
#
#   bench/run_cli.sh [BUILD_DIR]     (default: build-bench beside this folder's parent)
#
#   RUNS   pairs of each measurement (default 31)
#
# Measured: mendkit-cli --help, and info of a small MUO (ten map blocks).
# Every run is a pair, in turn first, and the median of the pairs' ratios
# counts; a machine shared with other work slows both halves alike.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$repo/build-bench}") # the scripts change folder
runs=${RUNS:-31}

source "$repo/bench/pairs.sh"
build_targets mendkit-cli trivial_core gen_gamefiles
cli=$build/mendkit-cli
trivial=$build/bench/trivial_core

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Its own working folder and data files, and no game installation to find.
export WINEPREFIX=$work/no-wine TMPDIR=$work
cd "$work"
"$build/bench/gen_gamefiles" --scale=0.0001 "$work" map >/dev/null
"$cli" import small.muo Map map0.mul --blocks 0:9 >/dev/null

help_run() { seconds_of "$cli" --help; }
info_run() { seconds_of "$cli" info small.muo; }
trivial_run() { seconds_of "$trivial"; }

printf '%-24s %9s %9s %6s %6s %4s\n' run "ours ms" "Qt ms" ratio goal met
paired_row "mendkit-cli --help" 24 2 help_run trivial_run
paired_row "mendkit-cli info" 24 2 info_run trivial_run
