# wait_for SECONDS COMMAND...: runs COMMAND every 0.2 s until it succeeds; fails when SECONDS
# have passed first. Sourced by the scripts that wait for programs they started.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" 2>/dev/null; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}
