#!/bin/sh
# The library's units outside the per-level ones must run on any x86-64
# processor: no AVX (VEX/EVEX) encodings and no SSE3 or later instructions.
# Usage: check_baseline_isa.sh <objdump> <object>...
objdump="$1"; shift
status=0
for object in "$@"; do
    case "$(basename "$object")" in
        QMRSSE41.*|QMRAVX.*|QMRAVXFMA.*|QMRAVX2FMA.*|QMRAVX512F.*) continue ;;
    esac
    bad=$("$objdump" -d --no-show-raw-insn "$object" | grep -P '^\s+[0-9a-f]+:\s' \
        | grep -E '%[yz]mm|%k[0-7]|\s(v[a-z0-9]+|round[sp][sd]|blendv?p[sd]|pblend[a-z]*|pmulld|ptest|pmin[su][bdw]|pmax[su][bdw]|dpp[sd]|insertps|extractps|pinsr[bdq]|pextr[bdq]|popcnt|lzcnt|tzcnt|lddqu|h(add|sub)p[sd]|addsubp[sd]|movs[hl]dup|movddup|pshufb|palignr|pabs[bdw]|psign[bdw]|pmaddubsw|pmulhrsw|phadd[a-z]*|phsub[a-z]*|pcmpeqq|pcmpgtq|packusdw|pmov[sz]x[a-z]*|crc32|movntdqa|mpsadbw|phminposuw|andn|bextr|blsi|blsr|shlx|shrx|sarx|rorx|pdep|pext|mulx)\s' )
    if [ -n "$bad" ]; then
        echo "$object uses instructions above the baseline:"
        echo "$bad" | head -20
        status=1
    fi
done
exit $status
