#!/bin/sh
# Each per-level object may define global code only for its own class, so the
# linker can never hand code built for one level to another unit.
# Usage: check_level_symbols.sh <nm> <object>...
nm="$1"; shift
status=0
for object in "$@"; do
    class=$(basename "$object" | sed 's/\.cpp\.o$//; s/\.o$//')
    bad=$("$nm" -C --defined-only "$object" | awk '$2 ~ /^[TWVuiG]$/' | grep -v " ${class}::" \
        | grep -v -E " (vtable|typeinfo|typeinfo name) for ${class}\$" \
        | grep -v -E " DW\.ref\.__gxx_personality_v0\$")
    if [ -n "$bad" ]; then
        echo "$object defines code outside $class:"
        echo "$bad"
        status=1
    fi
done
exit $status
