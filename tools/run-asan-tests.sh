#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer
# (all tests carry the "asan" label unless they say why they cannot) and runs
# them, GUI tests under Xvfb. The plug-in files are built instrumented too,
# for the tests that load them.
set -euo pipefail
cd "$(dirname "$0")/.."
# The release and sanitizer builds share JUCE's objects through ccache: paths
# relative to the tree, and the build folder left out of the hash.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# shellcheck source=tools/phase.sh
. tools/phase.sh

jobs=${QMR_JOBS:-$(nproc)}
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DQMR_SANITIZE=address,undefined \
    -DQMR_WARNINGS_AS_ERRORS="${QMR_WARNINGS_AS_ERRORS:-OFF}" \
    -DQMR_BUILD_PLUGINS=ON -DQMR_BUILD_TOOLS=ON -DQMR_BUILD_BENCH=OFF
phase "asan build" cmake --build build-asan --parallel "$jobs" --target qmr_asan_tests

# A refused allocation returns null, so tests of allocation failure see bad_alloc.
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=1 allocator_may_return_null=1 ${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"
# shellcheck source=tools/xvfb.sh
. tools/xvfb.sh
phase "asan tests" "${xvfb[@]}" ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -L asan -LE gui
# Desktop tests share one X server (see tools/run-tests.sh): up to three runs each, retries printed.
# A picture in the light theme is drawn by the same code as its dark twin, from other colours:
# under the sanitizers the dark one stands for both (the release run compares both).
GTEST_FILTER='-*_light_x1:*_light_x2:*_light_1x:*_light_2x' \
    phase "asan desktop tests" "${xvfb[@]}" tools/ctest-retrying.sh build-asan --parallel "$jobs" -L asan -L gui
