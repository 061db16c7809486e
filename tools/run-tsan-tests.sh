#!/usr/bin/env bash
# Builds the tests labelled "tsan" with ThreadSanitizer and runs them; the
# plug-in files are built instrumented too, for the tests that load them.
set -euo pipefail
cd "$(dirname "$0")/.."
# The release and sanitizer builds share JUCE's objects through ccache: paths
# relative to the tree, and the build folder left out of the hash.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# shellcheck source=tools/phase.sh
. tools/phase.sh

jobs=${QMR_JOBS:-$(nproc)}
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DQMR_SANITIZE=thread -DQMR_THREAD_CHECKS=ON \
    -DQMR_WARNINGS_AS_ERRORS="${QMR_WARNINGS_AS_ERRORS:-OFF}" \
    -DQMR_BUILD_PLUGINS=ON -DQMR_BUILD_TOOLS=ON -DQMR_BUILD_BENCH=OFF
phase "tsan build" cmake --build build-tsan --parallel "$jobs" --target qmr_tsan_tests

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tools/tsan-suppressions.txt ${TSAN_OPTIONS:-}"
# shellcheck source=tools/xvfb.sh
. tools/xvfb.sh
phase "tsan tests" "${xvfb[@]}" ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" -L tsan
