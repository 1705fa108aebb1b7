#!/usr/bin/env bash
# Applying 100 art blocks to a client folder's own files against what it
# must at least cost (bench/bench_apply.cpp):
#
#   bench/run_apply.sh [BUILD_DIR]     (default: build-bench beside this folder's parent)
#
#   BENCH_DIR    where the generated art files go (default /tmp/mendkit-apply-bench)
#   BENCH_SCALE  the generator's --scale (default 1: full size; 0.125 for the growth)
#   RUNS         pairs of each measurement (default 9)
#
# In place into art.mul and artidx.mul: against writing the patch's bytes
# and an index of artidx.mul's size, each synced (goal: 2). With --out, and
# into a container that is rebuilt: against a plain copy of the files
# written, synced (goal: 1.1). Each row is the median of the pairs' ratios.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$repo/build-bench}")
dir=${BENCH_DIR:-/tmp/mendkit-apply-bench}
scale=${BENCH_SCALE:-1}
runs=${RUNS:-9}

source "$repo/bench/pairs.sh"
build_targets gen_gamefiles bench_apply
gen=$build/bench/gen_gamefiles
bench=$build/bench/bench_apply

mkdir -p "$dir"
stamp=$dir/generated
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$scale" ] || [ "$gen" -nt "$stamp" ]; then
    rm -rf "$dir"/apply-*
    "$gen" --scale="$scale" "$dir" art >/dev/null
    echo "$scale" >"$stamp"
fi
"$bench" "$dir" write-patch >/dev/null # makes the client folders once
cat "$dir"/art.mul "$dir"/artidx.mul "$dir"/apply-uop/artLegacyMUL.uop >/dev/null

field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }
operation() { sync; field seconds "$("$bench" "$dir" "$1")"; }
copy_synced() {
    rm -rf "$dir/copy" && mkdir "$dir/copy" && sync
    local start end
    start=$(now)
    cp --reflink=never "$@" "$dir/copy/"
    sync "$dir/copy/"*
    end=$(now)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

apply_mul() { operation apply-mul; }
write_patch() { operation write-patch; }
apply_out() { operation apply-mul-out; }
copy_mul() { copy_synced "$dir/art.mul" "$dir/artidx.mul"; }
apply_uop() { operation apply-uop; }
copy_uop() { copy_synced "$dir/apply-uop/artLegacyMUL.uop"; }

echo "scale $scale: art.mul $(stat -c %s "$dir/art.mul") bytes, artLegacyMUL.uop $(stat -c %s "$dir/apply-uop/artLegacyMUL.uop") bytes"
printf '%-30s %9s %9s %6s %6s %4s\n' run "ours ms" "base ms" ratio goal met
paired_row "in place, MUL + index" 30 2 apply_mul write_patch
paired_row "--out, MUL + index" 30 1.1 apply_out copy_mul
paired_row "in place, container rebuilt" 30 1.1 apply_uop copy_uop
