# Xvfb for the shell tests and scripts/run.sh: source this file (after
# processes.sh, whose stop_pids ends it again).
#
# start_xvfb LOG [SCREEN]
#                    starts Xvfb on a display number that it picks itself
#                    (free at that moment, so tests running at the same time
#                    never share one), waits until a client gets through,
#                    and sets xvfb_pid and exports DISPLAY. SCREEN is Xvfb's
#                    screen geometry, 1024x768x24 unless given. Returns 1,
#                    saying why on standard error, when it cannot.

start_xvfb() {
    local log=$1 screen=${2:-1024x768x24} fifo number=""
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/xvfb-displayfd.XXXXXX")
    mkfifo "$fifo"
    # -noreset: what a client leaves on the server (the X resources that
    # xrdb sets) stays when the last client goes.
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" 2>"$log" &
    xvfb_pid=$!
    read -r -t 20 number <"$fifo" || number=""
    rm -f "$fifo"
    if [[ -z $number ]]; then
        echo "Xvfb did not start: $(cat "$log")" >&2
        return 1
    fi
    export DISPLAY=":$number"
    # The display is taken once a client gets through: on a machine where
    # other X servers come and go, one that is ending can still remove the
    # socket of a new server of the same number.
    wait_until 5 "an X client to get through to $DISPLAY" xdpyinfo_quiet
}

xdpyinfo_quiet() { xdpyinfo >/dev/null 2>&1; }
