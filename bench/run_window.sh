#!/usr/bin/env bash
# The window's fixed costs, offscreen:
#
#   bench/run_window.sh [BUILD_DIR]     (default: build-bench beside this folder's parent)
#
#   BENCH_DIR  where the generated files go (default /tmp/mendkit-bench, about 2 GB free needed)
#   RUNS       pairs of each measurement (default 15)
#
# Start-up: the whole run of bench_startup window (start-up as the program
# does it, up to the first idle moment, then the end) against the same of a
# plain QMainWindow, as the user waits for both. Open: the window's Open of a
# MUO of about 650 MB (map, statics, art, anim and gumps) that replaces a
# patch as large, against LoadMUO of the same file alone. Every run is a
# pair, in turn first, and the median of the pairs' ratios counts.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-bench}
dir=${BENCH_DIR:-/tmp/mendkit-bench}
runs=${RUNS:-15}

[ -f "$build/CMakeCache.txt" ] || cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target gen_gamefiles bench_startup mendkit-cli >/dev/null
startup=$build/bench/bench_startup

mkdir -p "$dir/window"
export QT_QPA_PLATFORM=offscreen WINEPREFIX=$dir/window/no-wine TMPDIR=$dir/window XDG_RUNTIME_DIR=$dir/window/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cd "$dir/window"

# The large MUO, made once by the command line from generated game files.
big=$dir/window/large.muo
if [ ! -f "$big" ]; then
    "$build/bench/gen_gamefiles" "$dir/window" map statics art anim gumps >/dev/null
    "$build/mendkit-cli" import "$big" Map map0.mul
    "$build/mendkit-cli" import "$big" Statics statics0.mul staidx0.mul
    "$build/mendkit-cli" import "$big" Art art.mul artidx.mul
    "$build/mendkit-cli" import "$big" Anim anim.mul anim.idx
    "$build/mendkit-cli" import "$big" Gumps gumpart.mul gumpidx.mul
    rm -f map0.mul statics0.mul staidx0.mul art.mul artidx.mul anim.mul anim.idx gumpart.mul gumpidx.mul
fi
cat "$big" >/dev/null

now() { echo "$EPOCHREALTIME"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Seconds of the whole run.
whole_run() {
    local start end
    start=$(now)
    "$startup" "$@" >/dev/null 2>&1
    end=$(now)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}
# Seconds the run reports for its timed part.
timed_part() {
    sync
    "$startup" "$@" 2>/dev/null | sed -n 's/^seconds=//p'
}

printf '%-34s %9s %9s %6s %6s %4s\n' measure "ours ms" "theirs ms" ratio goal met
row() {
    local name=$1 goal=$2 measure=$3 ours_args=$4 theirs_args=$5
    local ratios='' ours_all='' theirs_all='' ours theirs
    for run in $(seq "$runs"); do
        if [ $((run % 2)) -eq 1 ]; then
            ours=$($measure $ours_args)
            theirs=$($measure $theirs_args)
        else
            theirs=$($measure $theirs_args)
            ours=$($measure $ours_args)
        fi
        ratios+="$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')"$'\n'
        ours_all+="$ours"$'\n'
        theirs_all+="$theirs"$'\n'
    done
    awk -v name="$name" -v ratio="$(median <<<"${ratios%$'\n'}")" -v ours="$(median <<<"${ours_all%$'\n'}")" \
        -v theirs="$(median <<<"${theirs_all%$'\n'}")" -v goal="$goal" 'BEGIN {
            printf "%-34s %9.1f %9.1f %6.2f %6s %4s\n", name, ours * 1000, theirs * 1000, ratio, "<=" goal,
                ratio <= goal + 0.005 ? "yes" : "no" }'
}

row "start-up to idle (QMainWindow)" 1.5 whole_run window trivial
row "Open $(($(stat -c %s "$big") / 1000000)) MB MUO (LoadMUO alone)" 1.2 timed_part "open $big" "loadmuo $big"
