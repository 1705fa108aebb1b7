#!/usr/bin/env bash
# The file operations on full-size game files against a plain copy of the
# same bytes on the same disk:
#
#   bench/run_files.sh [BUILD_DIR]        (default: build-bench beside this folder's parent)
#
#   BENCH_DIR  where the generated files go (default /tmp/mendkit-bench, about 2.5 GB free needed)
#   RUNS       runs of each measurement, the best one counts (default 3)
#
# Reads are compared with cp of their input files, durable writes (SaveMUO
# and ExportVerdata sync their file before it replaces the old one) with cp
# followed by sync of the copy. The compact install is compared with the
# plain one, verify with reading the file once by cp. The files are
# generated once and the cache is warmed, so both sides read from memory;
# every run starts after a sync.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-bench}
dir=${BENCH_DIR:-/tmp/mendkit-bench}
runs=${RUNS:-3}
needed_bytes=$((2500 * 1024 * 1024))

[ -f "$build/CMakeCache.txt" ] || cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target gen_gamefiles bench_files >/dev/null
gen=$build/bench/gen_gamefiles
bench=$build/bench/bench_files

mkdir -p "$dir"
df -h "$dir"
free_bytes=$(df --output=avail -B1 "$dir" | tail -1)
if [ "$free_bytes" -lt "$needed_bytes" ]; then
    echo "$dir has $((free_bytes / 1024 / 1024)) MB free; the benchmark needs about 2500 MB" >&2
    exit 1
fi

# Generated once; again only when the generator has changed.
stamp=$dir/generated
if [ ! -f "$stamp" ] || [ "$gen" -nt "$stamp" ]; then
    "$gen" "$dir" map art anim verdata
    touch "$stamp"
fi
cat "$dir"/map0.mul "$dir"/art.mul "$dir"/artidx.mul "$dir"/anim.mul "$dir"/anim.idx "$dir"/verdata.mul >/dev/null

now() { echo "$EPOCHREALTIME"; }
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }

# Best seconds of RUNS plain copies into an empty folder; with "durable"
# the copy is synced to disk, as the operation syncs its file.
copy_time() {
    local mode=$1
    shift
    local best=''
    for _ in $(seq "$runs"); do
        rm -rf "$dir/copy" && mkdir "$dir/copy" && sync
        local start end
        start=$(now)
        cp --reflink=never "$@" "$dir/copy/"
        if [ "$mode" = durable ]; then sync "$dir/copy/"*; fi
        end=$(now)
        best=$(awk -v a="$best" -v b="$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" \
            'BEGIN { print (a == "" || b < a) ? b : a }')
    done
    rm -rf "$dir/copy"
    echo "$best"
}

# Best seconds, highest peak and the memory before it, of RUNS runs.
operation_figures() {
    local operation=$1 best='' peak=0 before=0 bytes=0
    for _ in $(seq "$runs"); do
        sync
        local line
        line=$("$bench" "$dir" "$operation")
        local seconds
        seconds=$(field seconds "$line")
        bytes=$(field bytes "$line")
        best=$(awk -v a="$best" -v b="$seconds" 'BEGIN { print (a == "" || b < a) ? b : a }')
        local run_peak run_before
        run_peak=$(field peak_kb "$line")
        run_before=$(field rss_before_kb "$line")
        if [ "$run_peak" -gt "$peak" ]; then
            peak=$run_peak
            before=$run_before
        fi
    done
    echo "$best $bytes $peak $before"
}

printf '\n%-21s %9s %9s %6s %6s %4s %10s %9s %9s %9s\n' operation "ours s" "copy s" ratio goal met "data MB" "peak MB" "before MB" "added MB"
row() {
    local operation=$1 goal=$2 mode=$3
    shift 3
    local ours bytes peak before copy
    read -r ours bytes peak before <<<"$(operation_figures "$operation")"
    local inputs=()
    for name in "$@"; do inputs+=("$dir/$name"); done
    copy=$(copy_time "$mode" "${inputs[@]}")
    awk -v op="$operation" -v ours="$ours" -v copy="$copy" -v goal="$goal" -v bytes="$bytes" \
        -v peak="$peak" -v before="$before" 'BEGIN {
            ratio = ours / copy
            printf "%-21s %9.3f %9.3f %6.2f %6s %4s %10.1f %9.1f %9.1f %9.1f\n", op, ours, copy, ratio,
                "<=" goal, ratio <= goal ? "yes" : "no", bytes / 1e6, peak / 1024, before / 1024,
                (peak - before) / 1024 }'
}

# One operation against another: the same figures, the other's best time as
# the measure.
row_against() {
    local operation=$1 goal=$2 other=$3
    local ours bytes peak before theirs
    read -r ours bytes peak before <<<"$(operation_figures "$operation")"
    read -r theirs _ <<<"$(operation_figures "$other")"
    awk -v op="$operation" -v ours="$ours" -v copy="$theirs" -v goal="$goal" -v bytes="$bytes" \
        -v peak="$peak" -v before="$before" -v other="$other" 'BEGIN {
            ratio = ours / copy
            printf "%-21s %9.3f %9.3f %6.2f %6s %4s %10.1f %9.1f %9.1f %9.1f  (against %s)\n", op, ours, copy,
                ratio, "<=" goal, ratio <= goal ? "yes" : "no", bytes / 1e6, peak / 1024, before / 1024,
                (peak - before) / 1024, other }'
}

row loadmul-map 1.3 read map0.mul
row loadmul-anim 1.3 read anim.mul anim.idx
row savemuo 1.5 durable patch.muo
row loadmuo 1.5 read patch.muo
row loadverdata 1.5 read verdata.mul
row exportverdata 1.5 durable export/verdata.mul
row_against exportverdata-compact 1.2 exportverdata
row verify 1.2 read verdata.mul
