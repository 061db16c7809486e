#!/usr/bin/env bash
# How the product chain's cost grows from 48 to 192 kHz, by instruction count.
#   tools/chain-growth.sh [BLOCK...]
# Counts the instructions of one second of audio at defaults (noise in, after
# a quarter second outside the count) with callgrind, at 48 and 192 kHz, for
# each block length (default 64 and 512), and prints both counts and their
# ratio. Uses this tree's build (./build, or QMR_BUILD_DIR) and needs
# valgrind (Debian package valgrind). The counts are the same on every run of
# the same build on machines with the same instruction set extensions.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QMR_BUILD_DIR:-$root/build}"
tool="$build/tools/chainrender/qmr-chain-render"
command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 2; }
[ -x "$tool" ] || { echo "no $tool: build the qmr-chain-render target first" >&2; exit 2; }
blocks=("$@")
[ ${#blocks[@]} -gt 0 ] || blocks=(64 512)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

count() { # rate, block: the count into $work/rate-block
    valgrind --tool=callgrind --toggle-collect='*runBlocks*' --callgrind-out-file="$work/$1-$2.out" \
        "$tool" run "$1" "$2" 1 > /dev/null 2>&1
    callgrind_annotate "$work/$1-$2.out" | awk '/PROGRAM TOTALS/ { gsub (",", "", $1); print $1 }' > "$work/$1-$2"
}

# Every count at once: each is one process on one core.
pids=()
for b in "${blocks[@]}"; do
    count 48000 "$b" &
    pids+=($!)
    count 192000 "$b" &
    pids+=($!)
done
for p in "${pids[@]}"; do
    wait "$p"
done
for f in "$work"/*-*; do
    [[ "$f" == *.out ]] && continue
    [ -s "$f" ] || { echo "callgrind gave no count for $(basename "$f") (rate-block)" >&2; exit 1; }
done
printf '%-6s %16s %16s %8s\n' block "48 kHz" "192 kHz" growth
for b in "${blocks[@]}"; do
    awk -v b="$b" -v l="$(cat "$work/48000-$b")" -v h="$(cat "$work/192000-$b")" \
        'BEGIN { printf "%-6s %16d %16d %8.4f\n", b, l, h, h / l }'
done
