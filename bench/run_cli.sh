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
build=${1:-$repo/build-bench}
runs=${RUNS:-31}

[ -f "$build/CMakeCache.txt" ] || cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target mendkit-cli trivial_core gen_gamefiles >/dev/null
cli=$build/mendkit-cli
trivial=$build/bench/trivial_core

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Its own working folder and data files, and no game installation to find.
export WINEPREFIX=$work/no-wine TMPDIR=$work
cd "$work"
"$build/bench/gen_gamefiles" --scale=0.0001 "$work" map >/dev/null
"$cli" import small.muo Map map0.mul --blocks 0:9 >/dev/null

now() { echo "$EPOCHREALTIME"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds_of() {
    local start end
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

printf '%-24s %9s %9s %6s %6s %4s\n' run "ours ms" "Qt ms" ratio goal met
row() {
    local name=$1 goal=$2
    shift 2
    local ratios='' ours_all='' theirs_all='' ours theirs
    for run in $(seq "$runs"); do
        if [ $((run % 2)) -eq 1 ]; then
            ours=$(seconds_of "$@")
            theirs=$(seconds_of "$trivial")
        else
            theirs=$(seconds_of "$trivial")
            ours=$(seconds_of "$@")
        fi
        ratios+="$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')"$'\n'
        ours_all+="$ours"$'\n'
        theirs_all+="$theirs"$'\n'
    done
    awk -v name="$name" -v ratio="$(median <<<"${ratios%$'\n'}")" -v ours="$(median <<<"${ours_all%$'\n'}")" \
        -v theirs="$(median <<<"${theirs_all%$'\n'}")" -v goal="$goal" 'BEGIN {
            printf "%-24s %9.1f %9.1f %6.2f %6s %4s\n", name, ours * 1000, theirs * 1000, ratio, "<=" goal,
                ratio <= goal + 0.005 ? "yes" : "no" }'
}

row "mendkit-cli --help" 2 "$cli" --help
row "mendkit-cli info" 2 "$cli" info small.muo
