#!/usr/bin/env bash
# Lists the files of a home (default $HOME) with their size and time of change, and the
# checksums of the product's own places in it, so that two listings show whether anything
# wrote there. Caches (~/.cache, ~/.ccache) are left out: build tools write them.
#   tools/home-files.sh [HOME]
set -euo pipefail
home=${1:-$HOME}
cd "$home"
find . -xdev \( -path ./.cache -o -path ./.ccache \) -prune -o \( -type f -o -type l \) -printf '%P %s %T@\n' |
    LC_ALL=C sort
for place in .local/share/Quillmoor .config/Quillmoor .vst3 .vst Documents/Quillmoor; do
    [ -e "$place" ] || continue
    find "$place" -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum
done
