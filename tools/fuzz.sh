#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (ASan + UBSan, our
# code only; JUCE is the release build's archive, not compiled again) and
# runs them.
#
#   tools/fuzz.sh SECONDS [TARGET...]          long runs; new corpus entries are kept
#                                              in build-fuzz/corpus/<target>
#   tools/fuzz.sh --check [SECONDS] [TARGET...]  a short run of each (default 5 s) on
#                                              the checked-in corpus; fails on any crash
#
# Targets run side by side, QMR_JOBS at a time. Crashes land in
# build-fuzz/artifacts/<target>/; the logs in build-fuzz/logs/ (build-fuzz/logs/check/
# for --check).
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi
seconds=${1:-5}
[ $# -gt 0 ] && shift
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "usage: tools/fuzz.sh [--check] SECONDS [TARGET...]" >&2
    exit 2
fi
jobs=${QMR_JOBS:-$(nproc)}
src=tests/fuzz

# JUCE, the signal processing libraries, the drawing layer and the resources come from the release build tree
# (brought up to date there first; nothing to do after the release build).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel "$jobs" --target qmr_juce qmr_platform_ipp qmr_vector qmr_blocks qmr_chain \
    qmr_platform_skia qmr_resources
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQMR_FUZZ=ON -DQMR_JUCE_ARCHIVE="$PWD/build/libqmr_juce.a" -DQMR_PREBUILT_TREE="$PWD/build" \
    -DQMR_BUILD_PLUGINS=OFF -DQMR_BUILD_TOOLS=OFF -DQMR_BUILD_BENCH=OFF -DQMR_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target qmr_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for corpus in "$src"/corpus/*/; do
        targets+=("$(basename "$corpus")")
    done
fi

export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"
# A short check keeps its logs apart from those of a long run that may be going on.
logs=build-fuzz/logs
[ "$check" -eq 1 ] && logs=build-fuzz/logs/check
mkdir -p "$logs"

run_one() {
    local t=$1 work
    local bin="build-fuzz/tests/fuzz/$t"
    mkdir -p "build-fuzz/artifacts/$t"
    if [ "$check" -eq 1 ]; then
        work=$(mktemp -d)
    else
        work="build-fuzz/corpus/$t"
        mkdir -p "$work"
    fi
    local status=0
    # Inputs up to 4 MB, past any corpus entry; a generous time-out per input
    # (a loaded machine stalls a run now and then), but one a stall still hits.
    "$bin" -max_total_time="$seconds" -max_len=4194304 -timeout=60 -print_final_stats=1 \
        -dict="$src/$t.dict" -artifact_prefix="build-fuzz/artifacts/$t/" \
        "$work" "$src/corpus/$t" >"$logs/$t.log" 2>&1 || status=$?
    [ "$check" -eq 1 ] && rm -rf "$work"
    local done_line execs
    done_line=$(grep -aE '^#[0-9]+[[:space:]]+DONE' "$logs/$t.log" | tail -1 || true)
    execs=$(sed -n 's/^stat::number_of_executed_units: //p' "$logs/$t.log" | tail -1)
    if [ "$status" -ne 0 ]; then
        echo "FAIL $t (exit $status): see $logs/$t.log"
        grep -aE 'invariant broken|ERROR:|SUMMARY:' "$logs/$t.log" | head -5
        return 1
    fi
    echo "ok   $t: ${execs:-?} runs; ${done_line#*DONE }"
}

failed=0
pids=()
for t in "${targets[@]}"; do
    [ -x "build-fuzz/tests/fuzz/$t" ] || { echo "no fuzz target $t" >&2; exit 2; }
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || failed=1
    done
    run_one "$t" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
exit "$failed"
