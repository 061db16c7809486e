#!/usr/bin/env bash
# Installs the Debian packages the build, the plug-ins and the tests need, or
# only the packages given as arguments. Does nothing when they are all there already.
set -euo pipefail

if [ $# -gt 0 ]; then
    packages=("$@")
else
    packages=(
        cmake ninja-build g++ pkg-config ccache clang-format lld
        juce-modules-source fst-dev nlohmann-json3-dev
        libfftw3-dev libsleef-dev libcairo2-dev libharfbuzz-dev libfreetype-dev libfontconfig-dev libicu-dev
        libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
        libgl-dev libgl1-mesa-dri libasound2-dev libxtst-dev
        libgtest-dev libgmock-dev libbenchmark-dev
        clang-14 clang libfuzzer-14-dev
        xvfb xauth
        fonts-dejavu-core fonts-wqy-microhei python3-fonttools
    )
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
