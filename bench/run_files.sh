#!/usr/bin/env bash
# The file operations on full-size game files against a plain copy of the
# same bytes on the same disk:
#
#   bench/run_files.sh [BUILD_DIR] [OPERATION...]   (default: build-bench beside this folder's parent, all)
#
#   BENCH_DIR    where the generated files go (default /tmp/mendkit-bench, about 2.5 GB free needed)
#   BENCH_SCALE  the generator's --scale (default 1: full size); BENCH_DIR then holds files of that size
#   RUNS         pairs of each measurement (default 7)
#
# Every run is a pair: the operation and its copy, one right after the
# other, in turn first; the ratio of each pair is taken, and the median of
# the ratios counts (with the median times beside it). A machine shared with
# other work slows both halves of a pair alike, so the ratios stay steady
# where best-of times would not.
#
# Reads are compared with cp of their input files, durable writes (SaveMUO
# and ExportVerdata sync their file before it replaces the old one) with cp
# followed by sync of the copy, both layouts of the install alike, verify
# with reading the file once by cp. The files are
# generated once and the cache is warmed, so both sides read from memory;
# every run starts after a sync.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$repo/build-bench}") # the scripts change folder
shift || true
dir=${BENCH_DIR:-/tmp/mendkit-bench}
scale=${BENCH_SCALE:-1}
runs=${RUNS:-7}
needed_bytes=$(awk -v s="$scale" 'BEGIN { printf "%d", 2500 * 1024 * 1024 * s }')

source "$repo/bench/pairs.sh"
build_targets gen_gamefiles bench_files
gen=$build/bench/gen_gamefiles
bench=$build/bench/bench_files

mkdir -p "$dir"
df -h "$dir"
free_bytes=$(df --output=avail -B1 "$dir" | tail -1)
if [ "$free_bytes" -lt "$needed_bytes" ]; then
    echo "$dir has $((free_bytes / 1024 / 1024)) MB free; the benchmark needs about $((needed_bytes / 1024 / 1024)) MB" >&2
    exit 1
fi

# Generated once; again only when the generator or the scale has changed.
# The stamp names the scale; an empty one is of full-size files.
stamp=$dir/generated
generated_scale=$( [ -s "$stamp" ] && cat "$stamp" || echo 1)
if [ ! -f "$stamp" ] || [ "$gen" -nt "$stamp" ] || [ "$generated_scale" != "$scale" ]; then
    "$gen" --scale="$scale" "$dir" map art anim verdata art-uop gumps-uop sound-uop map-uop
    rm -f "$dir/patch.muo"
    echo "$scale" >"$stamp"
fi
cat "$dir"/map0.mul "$dir"/art.mul "$dir"/artidx.mul "$dir"/anim.mul "$dir"/anim.idx "$dir"/verdata.mul \
    "$dir"/*.uop >/dev/null
# LoadMUO reads what SaveMUO wrote.
[ -f "$dir/patch.muo" ] || "$bench" "$dir" savemuo >/dev/null

field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"; }

# Seconds of one plain copy into an empty folder; with "durable" the copy
# is synced to disk, as the operation syncs its file.
copy_once() {
    local mode=$1
    shift
    rm -rf "$dir/copy" && mkdir "$dir/copy" && sync
    local start end
    start=$(now)
    cp --reflink=never "$@" "$dir/copy/"
    if [ "$mode" = durable ]; then sync "$dir/copy/"*; fi
    end=$(now)
    rm -rf "$dir/copy"
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

# One run of the operation: "seconds bytes peak_kb rss_before_kb".
operation_once() {
    sync
    local line
    line=$("$bench" "$dir" "$1")
    echo "$(field seconds "$line") $(field bytes "$line") $(field peak_kb "$line") $(field rss_before_kb "$line")"
}

# RUNS pairs of the operation and its measure (a command printing seconds
# first); prints "ratio ours theirs bytes peak before" with medians of the
# first three and the highest peak.
pairs() {
    local operation=$1
    shift
    local ratios='' ours_all='' theirs_all='' bytes=0 peak=0 before=0
    for run in $(seq "$runs"); do
        local ours theirs run_peak run_before
        if [ $((run % 2)) -eq 1 ]; then
            read -r ours bytes run_peak run_before <<<"$(operation_once "$operation")"
            read -r theirs _ <<<"$("$@")"
        else
            read -r theirs _ <<<"$("$@")"
            read -r ours bytes run_peak run_before <<<"$(operation_once "$operation")"
        fi
        ratios+="$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')"$'\n'
        ours_all+="$ours"$'\n'
        theirs_all+="$theirs"$'\n'
        if [ "$run_peak" -gt "$peak" ]; then
            peak=$run_peak
            before=$run_before
        fi
    done
    echo "$(median <<<"${ratios%$'\n'}") $(median <<<"${ours_all%$'\n'}") $(median <<<"${theirs_all%$'\n'}") $bytes $peak $before"
}

printf '\n%-21s %9s %9s %6s %6s %4s %10s %9s %9s %9s\n' operation "ours s" "copy s" ratio goal met "data MB" "peak MB" "before MB" "added MB"
report() {
    local operation=$1 goal=$2 note=$3 ratio ours theirs bytes peak before
    read -r ratio ours theirs bytes peak before
    awk -v op="$operation" -v ours="$ours" -v copy="$theirs" -v ratio="$ratio" -v goal="$goal" \
        -v bytes="$bytes" -v peak="$peak" -v before="$before" -v note="$note" 'BEGIN {
            printf "%-21s %9.3f %9.3f %6.2f %6s %4s %10.1f %9.1f %9.1f %9.1f%s\n", op, ours, copy, ratio,
                "<=" goal, ratio <= goal + 0.005 ? "yes" : "no", bytes / 1e6, peak / 1024, before / 1024,
                (peak - before) / 1024, note }'
}

wanted() {
    [ ${#selected[@]} -eq 0 ] && return 0
    local name
    for name in "${selected[@]}"; do [ "$name" = "$1" ] && return 0; done
    return 1
}
selected=("$@")

row() {
    local operation=$1 goal=$2 mode=$3
    shift 3
    wanted "$operation" || return 0
    local inputs=()
    for name in "$@"; do inputs+=("$dir/$name"); done
    pairs "$operation" copy_once "$mode" "${inputs[@]}" | report "$operation" "$goal" ''
}

row loadmul-map 1.1 read map0.mul
row loadmul-anim 1.1 read anim.mul anim.idx
row savemuo 1.1 durable patch.muo
row loadmuo 1.1 read patch.muo
row loadverdata 1.1 read verdata.mul
row exportverdata 1.1 durable export/verdata.mul
row exportverdata-append 1.1 durable export/verdata.mul
row verify 1.2 read verdata.mul
row loaduop-art 1.1 read artLegacyMUL.uop
row loaduop-gumps 1.1 read gumpartLegacyMUL.uop
row loaduop-sound 1.1 read soundLegacyMUL.uop
row loaduop-map 1.1 read map0LegacyMUL.uop
