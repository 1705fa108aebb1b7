#!/usr/bin/env bash
# mendkit-cli import of one kind's MUL into a new MUO against cp of the same
# files into an empty folder followed by sync of the copies: the import
# reads the MUL and writes its blocks, each with a 16-byte record head, into
# a MUO that it syncs before the file takes its name.
#
#   bench/run_import.sh [BUILD_DIR] [KIND...]   (default: build-bench beside this folder's parent; map statics art)
#
#   BENCH_DIR    where the generated files go (default /tmp/mendkit-bench-import, about 300 MB free needed)
#   BENCH_SCALE  the generator's --scale (default 1: full size)
#   RUNS         pairs of each measurement (default 9)
#
# Every run is a pair, in turn first; the median of the pairs' ratios
# counts (goal 1.1). Both sides read their input from the cache (it is
# warmed first) and start after a sync.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$repo/build-bench}")
shift || true
dir=$(realpath -m "${BENCH_DIR:-/tmp/mendkit-bench-import}")
scale=${BENCH_SCALE:-1}
runs=${RUNS:-9}
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(map statics art)

source "$repo/bench/pairs.sh"
build_targets mendkit-cli gen_gamefiles
cli=$build/mendkit-cli

mkdir -p "$dir"
stamp=$dir/generated
if [ ! -f "$stamp" ] || [ "$build/bench/gen_gamefiles" -nt "$stamp" ] || [ "$(cat "$stamp")" != "$scale" ]; then
    "$build/bench/gen_gamefiles" --scale="$scale" "$dir" map statics art >/dev/null
    echo "$scale" >"$stamp"
fi
# Its own working folder and data files, and no game installation to find.
export WINEPREFIX=$dir/no-wine TMPDIR=$dir
cd "$dir"

# The import's arguments and the files cp copies, per kind.
files_of() {
    case $1 in
    map) echo "Map map0.mul" ;;
    statics) echo "Statics statics0.mul staidx0.mul" ;;
    art) echo "Art art.mul artidx.mul" ;;
    *) echo "unknown kind $1" >&2; return 1 ;;
    esac
}

import_run() {
    rm -f new.muo
    sync
    seconds_of "$cli" import new.muo $current
}
copy_run() {
    rm -rf copy && mkdir copy
    sync
    local start end
    start=$(now)
    cp --reflink=never ${current#* } copy/
    sync copy/*
    end=$(now)
    awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}

printf '%-24s %9s %9s %6s %6s %4s\n' run "ours ms" "cp ms" ratio goal met
for kind in "${kinds[@]}"; do
    current=$(files_of "$kind")
    cat ${current#* } >/dev/null
    import_run >/dev/null
    paired_row "import $kind" 24 1.1 import_run copy_run
done
rm -rf copy new.muo
