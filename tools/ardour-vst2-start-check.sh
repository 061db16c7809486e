#!/usr/bin/env bash
# By hand, not in CI: the start of one instance in Debian's Ardour 7 headless (dummy
# backend), compared over fresh runs. A session with one track is made once: a Lua
# generator that plays a running tone while the transport stands and a chord from the
# transport position while it rolls, then the plug-in. Each run opens a copy of the session
# (for the VST 2.4: resume, set chunk, resume), exports two seconds (32-bit float at the
# session rate, no dither) and closes. So every run gives the plug-in the same signal from
# the roll on, and before it as many blocks of the tone as timing has it. The VST 2.4
# module is loaded through tools/vst2trace, which logs each call and the checksums of each
# block. Per run: the blocks since the last resume before the export rolls (VST 2.4 only),
# and where the export differs from the first run's.
#
#   tools/ardour-vst2-start-check.sh [-b build] [-f VST3|LXVST] [-r runs] [-s] [-k]
#
# -s makes the generator silent while the transport stands; -k keeps the work folder (logs, traces, exports) and prints where it is. Needs the
# "ardour" package.
set -uo pipefail
cd "$(dirname "$0")/.."

build=build format=LXVST runs=10 keep=0 silent=0
while getopts "b:f:r:sk" opt; do
    case $opt in
        b) build=$OPTARG ;;
        f) format=$OPTARG ;;
        r) runs=$OPTARG ;;
        s) silent=1 ;;
        k) keep=1 ;;
        *) exit 2 ;;
    esac
done
command -v ardour7-lua >/dev/null || { echo "ardour7-lua not found (apt-get install ardour)" >&2; exit 2; }

name="Qmr MX-704 3 K7"
artefacts="$build/plugin/QmrPlugin_artefacts/Release"
work=$(mktemp -d)
if [ "$keep" -eq 1 ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi
home="$work/home"
mkdir -p "$home/.vst3" "$home/.lxvst" "$work/real" "$home/.config/ardour7/export" "$home/.config/ardour7/scripts"
cp "$artefacts/VST/$name.so" "$work/real/" || exit 2
cp -r "$artefacts/VST3/$name.vst3" "$home/.vst3/" || exit 2
c++ -std=c++17 -O2 -shared -fPIC -isystem platform/vst2 -DFST_DONT_DEPRECATE_UNKNOWN -Wno-cpp -o "$home/.lxvst/$name.so" tools/vst2trace/Vst2Trace.cpp -ldl || exit 2
export QMR_TRACE_TARGET="$work/real/$name.so"
cat > "$home/.config/ardour7/export/float.preset" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="6f1d3c2a-5b7e-4e59-9a41-0c8d2e7f1b35" name="float">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="timespan" enabled="1"/>
  </ExportFilename>
</ExportPreset>
XML
cat > "$home/.config/ardour7/scripts/qmr_start_signal.lua" <<'LUA'
ardour { ["type"] = "dsp", name = "Qmr Start Signal", category = "Utility", license = "MIT",
  author = "host check", description = [[A running tone while the transport stands, a chord from the transport position while it rolls]] }
function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end
local rate = 48000
local phase = 0
local amplitude = AMPLITUDE
function dsp_init (r) rate = r end
function dsp_run (ins, outs, n)
  if not Session:transport_rolling () then
    -- A tone that runs on over every block the transport stands: where it is at the roll
    -- depends on how many blocks the host processed before.
    local a = {}
    for s = 1, n do
      phase = phase + 220 / rate
      a[s] = amplitude * math.sin (2 * math.pi * phase)
    end
    for c = 1, #outs do outs[c]:set_table (a, n) end
    return
  end
  local pos = Session:transport_sample ()
  local a = {}
  for s = 1, n do
    local t = (pos + s - 1) / rate
    a[s] = 0.3 * math.sin (2 * math.pi * 110 * t) + 0.2 * math.sin (2 * math.pi * 1650 * t)
  end
  for c = 1, #outs do outs[c]:set_table (a, n) end
end
LUA
amplitude=0.4
[ "$silent" -eq 1 ] && amplitude=0
sed -i "s/AMPLITUDE/$amplitude/" "$home/.config/ardour7/scripts/qmr_start_signal.lua"
find "$home/.vst3" "$home/.lxvst" -exec touch -d '-1 minute' {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 HOME="$home" /usr/lib/ardour7/ardour-vst3-scanner -q -f "$home/.vst3/$name.vst3"
LD_LIBRARY_PATH=/usr/lib/ardour7 HOME="$home" /usr/lib/ardour7/ardour-vst-scanner -q -f "$home/.lxvst/$name.so"

cat > "$work/make.lua" <<'LUA'
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Silence")
assert(create_session(os.getenv("SDIR"), "check", 48000), "no session")
local tracks = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
for t in tracks:iter() do
  local g = ARDOUR.LuaAPI.new_luaproc(Session, "Qmr Start Signal")
  assert(not g:isnil(), "generator not found")
  t:to_route():add_processor_by_index(g, 0, nil, true)
  local kind = (os.getenv("FORMAT") == "VST3") and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LXVST
  local p = ARDOUR.LuaAPI.new_plugin(Session, os.getenv("PLUGIN"), kind, "")
  assert(not p:isnil(), "plug-in not found")
  t:to_route():add_processor_by_index(p, 1, nil, true)
  t:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
end
Session:save_state("", false, false, false, false, false)
close_session()
io.stderr:write("made\n")
LUA
cat > "$work/run.lua" <<'LUA'
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Silence")
assert(load_session(os.getenv("SDIR"), "check"), "no session")
local e = Session:simple_export()
e:set_name("mix")
e:set_folder(os.getenv("SDIR") .. "/export")
e:set_range(0, 48000 * 2)
e:set_preset("6f1d3c2a-5b7e-4e59-9a41-0c8d2e7f1b35")
assert(e:run_export(), "export failed")
close_session()
io.stderr:write("closed\n")
LUA

LXVST_PATH="$home/.lxvst" HOME="$home" FORMAT=$format PLUGIN="$name" SDIR="$work/session" \
    timeout 300 ardour7-lua "$work/make.lua" >"$work/make.log" 2>&1
grep -q '^made' "$work/make.log" || { cat "$work/make.log" >&2; exit 2; }

# Where a float WAV's samples differ from the first run's (the header holds the date).
compare() {
    python3 - "$1" "$2" <<'PY'
import math, struct, sys
def samples(path):
    b = open(path, 'rb').read()
    i = b.find(b'data')
    n = struct.unpack('<I', b[i + 4:i + 8])[0]
    return struct.unpack('<%df' % (n // 4), b[i + 8:i + 8 + n])
a, b = samples(sys.argv[1]), samples(sys.argv[2])
d = [i for i in range(min(len(a), len(b))) if a[i] != b[i]]
if len(a) != len(b):
    print('lengths differ')
elif not d:
    print('same as run 1')
else:
    peak = max(abs(a[i] - b[i]) for i in d)
    print('differs from run 1 from frame %d to %d, peak %.1f dB' % (d[0] // 2, d[-1] // 2, 20 * math.log10(peak)))
PY
}

for r in $(seq 1 "$runs"); do
    rm -rf "$work/run$r"
    cp -r "$work/session" "$work/run$r"
    mkdir -p "$work/trace$r"
    QMR_TRACE_LOG="$work/trace$r" LXVST_PATH="$home/.lxvst" HOME="$home" PLUGIN="$name" SDIR="$work/run$r" \
        timeout 300 ardour7-lua "$work/run.lua" >"$work/run$r.log" 2>&1
    rc=$?
    wav=$(ls "$work/run$r/export/"*.wav 2>/dev/null | head -1)
    result="no export"
    if [ -n "$wav" ]; then
        [ "$r" -eq 1 ] && first=$wav
        result=$(compare "$first" "$wav")
    fi
    # Blocks since the last resume before the first block with the transport rolling.
    blocks=""
    for t in "$work/trace$r"/*.log; do
        [ -f "$t" ] || continue
        blocks=$(awk '/^dispatch 12 0 1 /{n=0} /^  time .*flags 0x[0-9a-f]*[2367abef]$/{print n; exit} /^block /{n++}' "$t")
    done
    echo "run $r: exit $rc, ${blocks:+$blocks blocks before the roll, }$result"
done
