#!/usr/bin/env bash
# diff of two full-size client folders against reading both once:
#
#   bench/run_diff.sh [BUILD_DIR]   (default: build-bench beside this folder's parent)
#
#   BENCH_DIR    where the two folders go (default /tmp/mendkit-bench-diff, about 2 GB free needed)
#   BENCH_SCALE  the generator's --scale (default 1: full size)
#   RUNS         pairs of each measurement (default 9)
#
# Folder B is a copy of A. Three rows: B unchanged; four bytes changed in
# each of the files the clients read for the map, art, gumps and statics
# (their containers where the generator made them, else their MULs); and
# every file of B changed near its end. Each is paired with cat of
# every file of both folders; the cache is warm, so both read from memory.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$repo/build-bench}")
dir=${BENCH_DIR:-/tmp/mendkit-bench-diff}
scale=${BENCH_SCALE:-1}
runs=${RUNS:-9}

source "$repo/bench/pairs.sh"
build_targets gen_gamefiles mendkit-cli
cli=$build/mendkit-cli

mkdir -p "$dir"
rm -rf "$dir/A" "$dir/B"
"$build/bench/gen_gamefiles" --scale="$scale" "$dir/A" all >/dev/null
rm -f "$dir/A/verdata.mul"
cp -r "$dir/A" "$dir/B"

# Four bytes changed in FILE of B, at OFFSET from its start (negative: from its end).
change() {
    local file=$dir/B/$1 offset=$2 size
    size=$(stat -c %s "$file")
    [ "$offset" -ge 0 ] || offset=$((size + offset))
    printf 'ZZZZ' | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

ours() { seconds_of_diff; }
seconds_of_diff() {
    local start end code=0
    start=$(now)
    "$cli" diff "$dir/A" "$dir/B" >/dev/null 2>&1 || code=$?
    end=$(now)
    [ "$code" -le 1 ] || { echo "diff failed with $code" >&2; return 1; }
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}
theirs() { seconds_of sh -c "cat '$dir'/A/* '$dir'/B/*"; }

cat "$dir"/A/* "$dir"/B/* >/dev/null
echo "$(du -sh "$dir/A" | cut -f1) a folder, $runs pairs each"
printf '%-34s %9s %9s %6s %6s %4s\n' case "diff ms" "cat ms" ratio goal met
paired_row "B unchanged" 34 1.5 ours theirs
# The container where the folder has one: the clients read it instead of the MUL.
read_by_clients() { [ -f "$dir/B/$2" ] && echo "$2" || echo "$1"; }
for pair in "map0.mul map0LegacyMUL.uop" "art.mul artLegacyMUL.uop" "gumpart.mul gumpartLegacyMUL.uop" \
            "statics0.mul -"; do
    change "$(read_by_clients $pair)" 100000
done
paired_row "4 large files changed" 34 1.5 ours theirs
for file in "$dir"/B/*; do change "$(basename "$file")" -8; done
paired_row "every file changed at its end" 34 - ours theirs
