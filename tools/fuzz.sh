#!/usr/bin/env bash
# Fuzzes every reader and the block decoders: builds the fuzz targets in
# build-fuzz (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer),
# writes the seed corpus and runs each target for SECONDS (default 30), one
# after the other.
#   tools/fuzz.sh [SECONDS]
# Packages (clang and its runtime among them) come from tools/setup.sh.
# Exits non-zero when any target finds a crash, a leak, an allocation beyond
# its limit or a slow input; the input is kept in build-fuzz/crashes/TARGET/
# until the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
targets=(muo uop verdata mul tiledata myp decoders)
dir=build-fuzz
options=(-max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536
         -timeout=10 -detect_leaks=1 -print_final_stats=1)
# Inputs stay below 64 KB and the store's largest table takes 4.7 MB: a
# reader that allocates 16 MB or more at once trusted a size it read. A
# decoder may allocate the largest picture it draws, 4096 x 4096 pixels of 4
# bytes (64 MB), and no more; an entry of a game's container may claim as
# much, the most the reader takes.
malloc_limit_mb() {
    case "$1" in decoders | myp) echo 65 ;; *) echo 16 ;; esac
}
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

bash tools/setup.sh fuzz-tools
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMENDKIT_FUZZ=ON >/dev/null
cmake --build "$dir" --parallel
rm -rf "$dir/seeds"
"$dir/fuzz/make_seeds" "$dir/seeds"

# The targets keep their patch in mendkit-fuzz-* of /dev/shm (else of the
# temporary folder); one that dies cannot remove its own.
patch_folders() {
    find /dev/shm "${TMPDIR:-/tmp}" -maxdepth 1 -name 'mendkit-fuzz-*' 2>/dev/null | sort || true
}

show_failure() {
    local target=$1 log=$2
    echo "fuzz_$target FAILED; the end of $log:"
    tail -n 60 "$log"
    for input in "$dir/crashes/$target"/*; do
        [ -f "$input" ] || continue
        echo "input $input ($(stat -c %s "$input") bytes), run again with: $dir/fuzz/fuzz_$target $input"
        od -A d -t x1 -v "$input" | head -n 32
    done
}

passed=0 failed=0
for target in "${targets[@]}"; do
    rm -rf "$dir/crashes/$target"
    mkdir -p "$dir/corpus/$target" "$dir/crashes/$target" "$dir/logs"
    log=$dir/logs/$target.log
    before=$(patch_folders)
    if "$dir/fuzz/fuzz_$target" "${options[@]}" -malloc_limit_mb="$(malloc_limit_mb "$target")" \
        -artifact_prefix="$dir/crashes/$target/" \
        "$dir/corpus/$target" "$dir/seeds/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        corpus=$(find "$dir/corpus/$target" -type f | wc -l)
        echo "fuzz_$target: $runs inputs in ${seconds} s, corpus $corpus files, nothing found"
        passed=$((passed + 1))
    else
        show_failure "$target" "$log"
        failed=$((failed + 1))
    fi
    comm -13 <(echo "$before") <(patch_folders) | xargs -r rm -rf
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
