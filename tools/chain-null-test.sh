#!/usr/bin/env bash
# Null test of the product chain against an earlier commit.
#   tools/chain-null-test.sh [REF [LIMIT_DB [FILTER]]]
# Builds qmr-chain-render from REF (default HEAD; this tree's render tool is
# used there, so any commit with the chain works), renders the case grid once
# per REF into a cache, renders it again with this tree's build (./build, or
# QMR_BUILD_DIR) and compares: every case within LIMIT_DB dBFS peak
# (default -90), the same latency. QMR_JOBS sets the build job count (3).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ref="${1:-HEAD}"
limit="${2:--90}"
filter="${3:-}"
jobs="${QMR_JOBS:-3}"
build="${QMR_BUILD_DIR:-$root/build}"
sha="$(git -C "$root" rev-parse --verify "$ref^{commit}")"
cache="${QMR_NULL_CACHE:-${TMPDIR:-/tmp}/qmr-chain-null}/$sha"

build_tool() { # source dir, build dir
    if [ ! -f "$2/CMakeCache.txt" ]; then
        cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
    fi
    cmake --build "$2" -j "$jobs" --target qmr-chain-render > "$2/chain-render-build.log" || { tail -30 "$2/chain-render-build.log"; exit 2; }
}

refRenders="$cache/renders${filter:+-$filter}"
if [ ! -f "$refRenders/index.txt" ]; then
    mkdir -p "$cache/src" "$refRenders"
    if [ ! -f "$cache/src/CMakeLists.txt" ]; then
        git -C "$root" archive "$sha" | tar -x -C "$cache/src"
    fi
    rm -rf "$cache/src/tools/chainrender"
    cp -r "$root/tools/chainrender" "$cache/src/tools/chainrender"
    cp "$root/tools/CMakeLists.txt" "$cache/src/tools/CMakeLists.txt"
    build_tool "$cache/src" "$cache/build"
    echo "rendering $ref ($sha)"
    "$cache/build/tools/chainrender/qmr-chain-render" render "$refRenders" "$filter"
fi

build_tool "$root" "$build"
out="$build/chain-renders"
rm -rf "$out"
mkdir -p "$out"
echo "rendering this tree"
"$build/tools/chainrender/qmr-chain-render" render "$out" "$filter"
"$build/tools/chainrender/qmr-chain-render" compare "$refRenders" "$out" "$limit"
