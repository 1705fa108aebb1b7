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
# plain QMainWindow, as the user waits for both; beside it, against the same
# window with one line of text, which is no goal but shows what showing any
# text costs. Open: the window's Open of a
# MUO of about 650 MB (map, statics, art, anim and gumps) that replaces a
# patch as large, against LoadMUO of the same file alone. Every run is a
# pair, in turn first, and the median of the pairs' ratios counts.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$repo/build-bench}") # the scripts change folder
dir=${BENCH_DIR:-/tmp/mendkit-bench}
runs=${RUNS:-15}

source "$repo/bench/pairs.sh"
build_targets gen_gamefiles bench_startup mendkit-cli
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

startup_ours() { seconds_of "$startup" window; }
startup_theirs() { seconds_of "$startup" trivial; }
startup_label() { seconds_of "$startup" label; }
# Seconds the run reports for its timed part.
timed_part() {
    sync
    local output
    output=$("$startup" "$@" 2>/dev/null) || { echo "failed: $startup $*" >&2; return 1; }
    sed -n 's/^seconds=//p' <<<"$output"
}

open_ours() { timed_part open "$big"; }
open_theirs() { timed_part loadmuo "$big"; }

printf '%-34s %9s %9s %6s %6s %4s\n' measure "ours ms" "theirs ms" ratio goal met
paired_row "start-up to idle (QMainWindow)" 34 1.5 startup_ours startup_theirs
# Not a goal: how much of the start-up any window with a line of text pays.
paired_row "  (QMainWindow with a label)" 34 - startup_ours startup_label
paired_row "Open $(($(stat -c %s "$big") / 1000000)) MB MUO (LoadMUO alone)" 34 1.2 open_ours open_theirs
