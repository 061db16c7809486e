#!/usr/bin/env bash
# Checks that a deliverable exports exactly the given entry points.
# Usage: check_exports.sh NM BINARY SYMBOL...
set -euo pipefail
nm_tool=$1
binary=$2
shift 2
want=$(printf '%s\n' "$@" | sort)
have=$("$nm_tool" -D --defined-only "$binary" | awk '{print $3}' | sort)
if [ "$have" != "$want" ]; then
    echo "$binary exports:"
    printf "%s\n" "$have" | sed -n 1,40p
    echo "expected only:"
    echo "$want"
    exit 1
fi
