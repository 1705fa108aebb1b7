# Shared by the benchmark scripts (sourced, not run): timing, medians and
# a row of alternating pairs.

now() { echo "$EPOCHREALTIME"; }

# The build folder $build of the repository $repo, made in Release when it
# is not one yet, with the targets named built.
build_targets() {
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j4 --target "$@" >/dev/null
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Seconds that the command takes, its output dropped; a command that fails
# ends the benchmark rather than give a time.
seconds_of() {
    local start end
    start=$(now)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
    end=$(now)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

# RUNS pairs of the commands ours and theirs (each prints seconds), in turn
# first; prints NAME (in a column WIDTH wide), the median milliseconds of
# each, the median of the pairs' ratios and whether it meets GOAL (- for a
# row that only shows a ratio). A machine
# shared with other work slows both halves of a pair alike.
paired_row() {
    local name=$1 width=$2 goal=$3 ours_command=$4 theirs_command=$5
    local ratios='' ours_all='' theirs_all='' ours theirs run
    for run in $(seq "$runs"); do
        if [ $((run % 2)) -eq 1 ]; then
            ours=$($ours_command)
            theirs=$($theirs_command)
        else
            theirs=$($theirs_command)
            ours=$($ours_command)
        fi
        ratios+="$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')"$'\n'
        ours_all+="$ours"$'\n'
        theirs_all+="$theirs"$'\n'
    done
    awk -v name="$name" -v width="$width" -v ratio="$(median <<<"${ratios%$'\n'}")" \
        -v ours="$(median <<<"${ours_all%$'\n'}")" -v theirs="$(median <<<"${theirs_all%$'\n'}")" -v goal="$goal" \
        'BEGIN { printf "%-" width "s %9.1f %9.1f %6.2f %6s %4s\n", name, ours * 1000, theirs * 1000, ratio,
                 goal == "-" ? "-" : "<=" goal, goal == "-" ? "-" : ratio <= goal + 0.005 ? "yes" : "no" }'
}
