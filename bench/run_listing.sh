#!/usr/bin/env bash
# list and info of a large MUO against cat of the same file (both from the
# system's cache): they read the record heads, and skip the data where the
# heads lie far apart.
#
#   bench/run_listing.sh [BUILD_DIR]     (default: build-bench beside this folder's parent)
#
#   RUNS   pairs (default 11)
#
# Two patches: the map, art, animations, gumps and sounds of a full-size
# game folder (gen_gamefiles; 574,338 blocks in about 640 MB, a head every
# 1.1 KB on the average), and 2,500 gumps of 256 KB (640 MB).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$repo/build-bench}")
runs=${RUNS:-11}

source "$repo/bench/pairs.sh"
build_targets mendkit-cli gen_gamefiles bench_export
cli=$build/mendkit-cli

work=$(mktemp -d "$build/listing-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=$work/no-wine TMPDIR=$work
cd "$work"
"$build/bench/gen_gamefiles" "$work" map art anim gumps sound >/dev/null
"$cli" import game.muo Map map0.mul >/dev/null
"$cli" import game.muo Art art.mul artidx.mul --blocks 0:0x13FFF >/dev/null
"$cli" import game.muo Anim anim.mul anim.idx --blocks 0:500000 >/dev/null
"$cli" import game.muo Gumps gumpart.mul gumpidx.mul >/dev/null
"$cli" import game.muo Sound sound.mul soundidx.mul >/dev/null
rm -f ./*.mul ./*.idx
"$build/bench/bench_export" large large.muo 2500

cat_game() { seconds_of cat game.muo; }
cat_large() { seconds_of cat large.muo; }
list_game() { seconds_of "$cli" list game.muo; }
info_game() { seconds_of "$cli" info game.muo; }
list_large() { seconds_of "$cli" list large.muo; }
info_large() { seconds_of "$cli" info large.muo; }

cat game.muo large.muo >/dev/null
printf '%-28s %9s %9s %6s %6s %4s\n' run "ours ms" "cat ms" ratio goal met
paired_row "list, game folder's kinds" 28 - list_game cat_game
paired_row "info, game folder's kinds" 28 - info_game cat_game
paired_row "list, 256 KB gumps" 28 - list_large cat_large
paired_row "info, 256 KB gumps" 28 - info_large cat_large
