#!/usr/bin/env bash
# Runs CTest on the desktop tests, which share one X server with the windows of the others: a
# test that failed is run again, up to three runs in all. Every test that passed only on a retry
# is printed at the end with the message of its first failure, so a retry never hides a fault.
#   tools/ctest-retrying.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
build=$1
shift
report="$build/Testing/retries"
rm -rf "$report"
mkdir -p "$report"

status=0
ctest --test-dir "$build" --output-on-failure --output-junit "$PWD/$report/run1.xml" "$@" || status=$?
run=1
while [ "$status" -ne 0 ] && [ "$run" -lt 3 ] && [ -s "$build/Testing/Temporary/LastTestsFailed.log" ]; do
    run=$((run + 1))
    echo "Running the $(wc -l <"$build/Testing/Temporary/LastTestsFailed.log") failed test(s) again (run $run of 3)"
    status=0
    ctest --test-dir "$build" --output-on-failure --output-junit "$PWD/$report/run$run.xml" --rerun-failed "$@" ||
        status=$?
done

python3 - "$report" "$run" <<'EOF'
import sys
import xml.etree.ElementTree as ET

folder, runs = sys.argv[1], int(sys.argv[2])
def outcomes(n):
    try:
        root = ET.parse(f"{folder}/run{n}.xml").getroot()
    except (OSError, ET.ParseError):
        return {}
    return {c.get("name"): c for c in root.iter("testcase")}

first = outcomes(1)
failed_first = [n for n, c in first.items() if c.get("status") == "fail" or c.find("failure") is not None]
if not failed_first:
    sys.exit(0)
later = {}
for n in range(2, runs + 1):
    later.update(outcomes(n))
passed_later = [n for n in failed_first
                if n in later and later[n].get("status") != "fail" and later[n].find("failure") is None]
if passed_later:
    print(f"\n{len(passed_later)} test(s) passed only on a retry; their first failure:")
    for name in passed_later:
        case = first[name]
        out = case.findtext("system-out") or ""
        lines = [l for l in out.splitlines() if "Failure" in l or "error" in l.lower() or "Expected" in l
                 or "Which is" in l or "Value of" in l or "Actual" in l]
        print(f"  RETRIED {name}")
        for l in (lines or out.splitlines()[-8:])[:12]:
            print(f"      {l}")
EOF
exit "$status"
