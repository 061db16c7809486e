#!/usr/bin/env bash
# Builds everything and runs all tests. GUI tests run under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
# The release and sanitizer builds share JUCE's objects through ccache: paths
# relative to the tree, and the build folder left out of the hash.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# shellcheck source=tools/phase.sh
. tools/phase.sh
start=$SECONDS
trap 'print_phases; echo "$(printf "%-34s %5d s" "whole run" $((SECONDS - start)))"' EXIT

phase "packages" tools/install-deps.sh

# Our C++ sources are formatted as .clang-format says.
phase "format check" tools/check-format.sh

# QMR_WARNINGS_AS_ERRORS=ON (as CI sets it) turns warnings in our code into errors.
export QMR_WARNINGS_AS_ERRORS="${QMR_WARNINGS_AS_ERRORS:-OFF}"
jobs=${QMR_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQMR_WARNINGS_AS_ERRORS="$QMR_WARNINGS_AS_ERRORS"
phase "release build" cmake --build build --parallel "$jobs"

# shellcheck source=tools/xvfb.sh
. tools/xvfb.sh
phase "release tests" "${xvfb[@]}" ctest --test-dir build --output-on-failure --parallel "$jobs" -LE gui
# Desktop tests share one X server with the windows of the others: one that
# another test's window or pointer disturbed is run again (up to three runs),
# and printed with its first failure.
phase "release desktop tests" "${xvfb[@]}" tools/ctest-retrying.sh build --parallel "$jobs" -L gui

# The thread-safety stress tests again, under ThreadSanitizer.
tools/run-tsan-tests.sh

# The DSP tests again, under AddressSanitizer and UndefinedBehaviorSanitizer.
tools/run-asan-tests.sh

# Every reader of outside input under libFuzzer (ASan + UBSan), a few seconds each.
phase "fuzz build and check" tools/fuzz.sh --check "${QMR_FUZZ_SECONDS:-5}"
