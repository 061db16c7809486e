#!/usr/bin/env bash
# Installs what is needed, builds the plug-ins in Release, installs them for the
# current user and renders audio through the installed VST3.
#   tools/build-and-render.sh [input.wav] [output.wav]
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs" --target QmrPlugin_All qmr-render
cmake --install build --component plugins
cmake --install build --component data

input=${1:-}
output=${2:-out/render.wav}
mkdir -p "$(dirname "$output")"
args=("$HOME/.vst3/Qmr MX-704 3 K7.vst3" --out "$output")
[ -n "$input" ] && args+=(--in "$input")
build/tools/render/qmr-render "${args[@]}"
