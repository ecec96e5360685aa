# Shell helpers for test scripts that start processes: source this file.
#
# stop_pids PID...   asks each process to end (SIGTERM) and reaps it; one
#                    that is still there after 5 s gets SIGKILL. Only the
#                    given process ids are touched, never a name or a group,
#                    so a test never stops what another test started. Safe
#                    with empty arguments and with ids already gone.
# wait_until SECONDS WHAT COMMAND...
#                    runs COMMAND every 0.1 s until it succeeds; returns 1
#                    after SECONDS, saying on standard error what it waited
#                    for (WHAT).
# log MESSAGE...     one line on standard error, after the time of day.
# fail MESSAGE...    logs "FAIL: MESSAGE" and exits 1.
# end_run STATUS DIR [PID...]
#                    what a test's EXIT trap does with what it made: stops
#                    each PID (stop_pids), removes the test's folder DIR
#                    when STATUS is 0 and otherwise says that it kept it;
#                    returns 0 (the trap then exits with STATUS).
# make_short_dir     makes a private folder with a short path of its own,
#                    /tmp/kestrel-XXXXXX (mode 0700), and prints it. It is
#                    for what a long checkout path would break: UNIX sockets
#                    (a socket's path holds at most 107 bytes), and what the
#                    test's other users must reach when the checkout lies in
#                    a folder closed to them (root's home). Not under TMPDIR,
#                    which can be as long as the checkout's path; the caller
#                    removes it when it ends, passed or failed.

stop_pids() {
    local pid waited
    for pid in "$@"; do
        [[ -n $pid ]] || continue
        kill "$pid" 2>/dev/null || continue
        for ((waited = 0; waited < 50; waited++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
        # A stopped child's status is that of its signal: not a failure
        # of the caller's, who may run under set -e.
        wait "$pid" 2>/dev/null || true
    done
    return 0
}

wait_until() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if ((SECONDS >= deadline)); then
            echo "timed out after ${seconds} s waiting for $what" >&2
            return 1
        fi
        sleep 0.1
    done
}

log() { echo "[$(date +%T.%N | cut -c1-12)] $*" >&2; }
fail() {
    log "FAIL: $*"
    exit 1
}

end_run() {
    local status=$1 dir=$2
    shift 2
    stop_pids "$@"
    [[ -n $dir ]] || return 0
    if ((status == 0)); then
        rm -rf "$dir"
    else
        log "kept $dir"
    fi
    return 0
}

make_short_dir() { mktemp -d /tmp/kestrel-XXXXXX; }
