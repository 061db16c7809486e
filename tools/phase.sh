# Sourced by the test scripts: `phase NAME command...` runs the command and notes how long it
# took in the file named by QMR_PHASE_LOG (made by the first script that sources this), which
# tools/run-tests.sh prints as a table at its end.
if [ -z "${QMR_PHASE_LOG:-}" ]; then
    QMR_PHASE_LOG=$(mktemp)
    export QMR_PHASE_LOG
fi

phase() {
    local name=$1 start=$SECONDS status=0
    shift
    "$@" || status=$?
    printf '%-34s %5d s%s\n' "$name" $((SECONDS - start)) "$([ "$status" -eq 0 ] || echo "  (failed)")" >>"$QMR_PHASE_LOG"
    return "$status"
}

print_phases() {
    echo
    echo "Time per phase (${QMR_JOBS:-$(nproc)} jobs on $(nproc) cores):"
    cat "$QMR_PHASE_LOG"
}
