#!/usr/bin/env bash
# By hand, not in CI: runs Debian's Ardour 7 headless (dummy backend, sine
# input) with N tracks, each with one instance of the plug-in, rolls a few
# seconds, optionally exports, closes, and counts the runs that abort.
#
#   tools/ardour-instances-check.sh [-b build] [-f VST3|LXVST|NONE] [-n tracks] [-r runs] [-e 0|1] [-c 0|388]
#
# -f NONE runs the same session without any plug-in, as the host's own
# baseline. -c runs a plain JUCE control plug-in in place of the product, one
# that reports that latency (configure with -DQMR_BUILD_HOST_CONTROLS=ON).
# The plug-ins are copied under a temporary HOME, so ~/.vst3 and ~/.vst stay
# untouched. Needs the "ardour" package.
set -uo pipefail
cd "$(dirname "$0")/.."

build=build format=VST3 tracks=9 runs=4 export=1 control=""
while getopts "b:f:n:r:e:c:" opt; do
    case $opt in
        b) build=$OPTARG ;;
        f) format=$OPTARG ;;
        n) tracks=$OPTARG ;;
        r) runs=$OPTARG ;;
        e) export=$OPTARG ;;
        c) control=$OPTARG ;;
        *) exit 2 ;;
    esac
done
command -v ardour7-lua >/dev/null || { echo "ardour7-lua not found (apt-get install ardour)" >&2; exit 2; }

name="Qmr MX-704 3 K7"
artefacts="$build/plugin/QmrPlugin_artefacts/Release"
if [ -n "$control" ]; then
    name="Qmr Control L$control"
    artefacts="$build/tests/plugin/control/QmrControl${control}_artefacts/Release"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/.vst3" "$home/.lxvst"
if [ "$format" != NONE ]; then
    cp -r "$artefacts/VST3/$name.vst3" "$home/.vst3/" || exit 2
    cp "$artefacts/VST/$name.so" "$home/.lxvst/" || exit 2
    # Ardour only reads its plug-in cache headless: fill it with its scanners.
    # A cache entry counts only when it is newer than the module.
    find "$home/.vst3" "$home/.lxvst" -exec touch -d '-1 minute' {} +
    LD_LIBRARY_PATH=/usr/lib/ardour7 HOME="$home" /usr/lib/ardour7/ardour-vst3-scanner -q -f "$home/.vst3/$name.vst3"
    LD_LIBRARY_PATH=/usr/lib/ardour7 HOME="$home" /usr/lib/ardour7/ardour-vst-scanner -q -f "$home/.lxvst/$name.so"
fi

cat > "$work/session.lua" <<'EOF'
local n = tonumber(os.getenv("NTRACKS"))
local format = os.getenv("FORMAT")
local dir = os.getenv("SDIR")
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Sine Wave")
assert(create_session(dir, "check", 48000), "no session")
local tracks = Session:new_audio_track(1, 2, nil, n, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
for t in tracks:iter() do
  if format ~= "NONE" then
    local kind = (format == "VST3") and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LXVST
    local p = ARDOUR.LuaAPI.new_plugin(Session, os.getenv("PLUGIN"), kind, "")
    assert(not p:isnil(), "plug-in not found")
    t:to_route():add_processor_by_index(p, 0, nil, true)
  end
  t:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
end
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(3000000)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
Session:save_state("", false, false, false, false, false)
if os.getenv("EXPORT") == "1" then
  local e = Session:simple_export()
  e:set_name("mix")
  e:set_folder(dir .. "/export")
  e:set_range(0, 48000 * 5)
  e:set_preset("df340c53-88b5-4342-a1c8-58e0704872ea")
  assert(e:run_export(), "export failed")
end
close_session()
io.stderr:write("closed\n")
EOF

aborts=0
for r in $(seq 1 "$runs"); do
    log="$work/run$r.log"
    LXVST_PATH="$home/.lxvst" HOME="$home" NTRACKS=$tracks FORMAT=$format PLUGIN="$name" EXPORT=$export \
        SDIR="$work/session$r" timeout 300 ardour7-lua "$work/session.lua" >"$log" 2>&1
    rc=$?
    closed=$(grep -c '^closed' "$log")
    [ "$rc" -ne 0 ] || [ "$closed" -eq 0 ] && aborts=$((aborts + 1))
    echo "run $r: exit $rc, closed $closed $(grep -E 'free\(\)|corrupted|double free|not found' "$log" | head -1)"
done
echo "$format x$tracks export=$export ${control:+control L$control}: $aborts of $runs runs failed"
[ "$aborts" -eq 0 ]
