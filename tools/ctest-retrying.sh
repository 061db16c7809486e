#!/usr/bin/env bash
# Runs CTest on the desktop tests, which share one X server with the windows of the others. Each
# desktop test executable is one CTest test that prints every case it runs; when one fails, each
# of its cases that did not pass (failed, or never reached after a crash) is run again alone, up to
# three runs in all. Every case that passed only on a retry is printed at the end with the message
# of its first failure, so a retry never hides a fault; an executable that failed with every case
# passed (a crash or a leak at exit) is not retried.
#   tools/ctest-retrying.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
build=$1
shift
report="$build/Testing/retries"
rm -rf "$report"
mkdir -p "$report"

status=0
ctest --test-dir "$build" --output-on-failure --test-output-size-failed 4000000 \
    --output-junit "$PWD/$report/run1.xml" "$@" || status=$?
[ "$status" -eq 0 ] && exit 0
[ -s "$build/Testing/Temporary/LastTestsFailed.log" ] || exit "$status"
ctest --test-dir "$build" --show-only=json-v1 "$@" >"$report/tests.json"

python3 - "$report" "$build/Testing/Temporary/LastTestsFailed.log" <<'EOF'
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

folder, failed_log = sys.argv[1], sys.argv[2]
tests = {t["name"]: t for t in json.load(open(f"{folder}/tests.json"))["tests"]}
junit = {c.get("name"): c for c in ET.parse(f"{folder}/run1.xml").getroot().iter("testcase")}
failed = [line.split(":", 1)[1].strip() for line in open(failed_log) if ":" in line]

def property_of(test, name, default=None):
    for p in test.get("properties", []):
        if p["name"] == name:
            return p["value"]
    return default

def environment_of(test):
    env = dict(os.environ)
    for entry in property_of(test, "ENVIRONMENT", []):
        key, _, value = entry.partition("=")
        env[key] = value
    return env

def listed_cases(test):
    out = subprocess.run(test["command"] + ["--gtest_list_tests"], cwd=property_of(test, "WORKING_DIRECTORY"),
                         env=environment_of(test), capture_output=True, text=True, timeout=120).stdout
    cases, suite = [], None
    for line in out.splitlines():
        if not line.strip() or line.startswith("Running main()"):
            continue
        name = line.split("#", 1)[0].strip()
        if not line.startswith(" "):
            suite = name
        elif suite:
            cases.append(suite + name)
    return cases

def first_failure(text, case):
    start = text.find(f"[ RUN      ] {case}\n")
    part = text[start:]
    end = part.find("\n[ RUN      ]", 1)
    part = part if end < 0 else part[:end]
    lines = [l for l in part.splitlines()
             if "Failure" in l or "error" in l.lower() or "Expected" in l or "Which is" in l
             or "Value of" in l or "Actual" in l or "FAILED" in l]
    if f"[  FAILED  ] {case}" not in part:
        lines = part.splitlines()[-8:] + ["(the executable stopped in this case)"]
    return lines[:12]

unresolved, retried = [], []
for name in failed:
    test = tests.get(name)
    case_of_junit = junit.get(name)
    output = (case_of_junit.findtext("system-out") or "") if case_of_junit is not None else ""
    passed = set(re.findall(r"^\[       OK \] (\S+)", output, re.M))
    if test is None:
        unresolved.append((name, None, ["not found in the CTest listing"]))
        continue
    try:
        rerun = [c for c in listed_cases(test) if c not in passed]
    except (OSError, subprocess.SubprocessError) as e:
        unresolved.append((name, None, [f"could not list its cases: {e}"]))
        continue
    if not rerun:
        # Every case passed: the executable failed on its own (a crash or a leak at exit).
        unresolved.append((name, None, ["every case passed, the executable failed (see its output above)"]))
        continue
    for case in rerun:
        # A case the first run never reached (after a crash) runs now for the first time.
        reached = f"[ RUN      ] {case}\n" in output
        first = first_failure(output, case) if reached else None
        ok = False
        for run in (2, 3):
            what = "again alone" if reached else "alone, not reached by the first run"
            print(f"Running {name} case {case} {what} (run {run} of 3)", flush=True)
            try:
                r = subprocess.run(test["command"] + [f"--gtest_filter={case}"],
                                   cwd=property_of(test, "WORKING_DIRECTORY"), env=environment_of(test),
                                   capture_output=True, text=True, timeout=float(property_of(test, "TIMEOUT", 1200)))
                text, code = r.stdout + r.stderr, r.returncode
            except subprocess.TimeoutExpired as e:
                text, code = f"timed out after {e.timeout} s", -1
            if code == 0 and f"[       OK ] {case}" in text:
                ok = True
                break
            print(text[-20000:], flush=True)
            if first is None:
                first, reached = first_failure(text, case), True
        if not ok:
            unresolved.append((name, case, first))
        elif reached:
            retried.append((name, case, first))

def show(heading, word, cases):
    print(f"\n{len(cases)} {heading}")
    for name, case, first in cases:
        print(f"  {word} {case or name} ({name})")
        for l in first:
            print(f"      {l}")

if retried:
    show("test case(s) passed only on a retry; their first failure:", "RETRIED", retried)
if unresolved:
    show("failed on every run:", "FAILED", unresolved)
    sys.exit(1)
EOF
