# What the desktop drivers of kestrel (Qt) share, whatever the display
# system: sourced by desktop.sh before drivers/x11.sh or drivers/wayland.sh.
#
# qt_prepare_folder (desktop_begin calls it before driver_begin) puts kestrel
# into $run_dir/program/, a private runtime folder into $short_dir/xdg/ (Qt
# warns without one; sockets may go there), and into $run_dir/bin/ a stub
# xdg-open that records
# each call as a line "DIRECTORY|ARGUMENTS" in $run_dir/opened.txt. The
# program's PATH is $program_path: the stub's folder first.
#
# A report is a box and a line on standard error, "Unhandled Error #N:
# TEXT", that gains " -> Yes" or " -> No" once answered; the report of a
# failed open names its file between the two: "TEXT (file: PATH)". The drivers give
# the keyboard to an open box in driver_keys (on bare X11 nobody else does).
#
# Environment (set by CTest):
#   KESTREL_QT_EXE       the kestrel program under test
#   KESTREL_QT_EMULATOR  (optional) the command, words split at spaces, that
#                        runs a kestrel of another processor (qemu-aarch64-
#                        static -L / for the Pi builds)

program_path=""
qt_runtime=""

qt_prepare_folder() {
    : "${KESTREL_QT_EXE:?}"
    [[ -x $KESTREL_QT_EXE ]] || fail "no program at $KESTREL_QT_EXE"
    cp "$KESTREL_QT_EXE" "$run_dir/program/kestrel"
    mkdir -p "$run_dir/bin"
    qt_runtime=$short_dir/xdg
    install -d -m 0700 "$qt_runtime"
    cat >"$run_dir/bin/xdg-open" <<STUB
#!/bin/sh
echo "\$PWD|\$*" >>"$run_dir/opened.txt"
STUB
    chmod +x "$run_dir/bin/xdg-open"
    : >"$run_dir/opened.txt"
    program_path=$run_dir/bin:$PATH
    export XDG_RUNTIME_DIR=$qt_runtime
}

# The stub opener records each call, then ends with status $1 (3: xdg-open
# found no program for the file).
qt_opener_exits() {
    echo "exit $1" >>"$run_dir/bin/xdg-open"
}

driver_without_opener() {
    mkdir -p "$run_dir/empty-bin"
    program_path=$run_dir/empty-bin
}

driver_opened_count() { grep -c -x -F "$run_dir/program|$1" "$run_dir/opened.txt" || true; }

# The reports the program wrote to standard error so far, one a line.
qt_report_lines() { grep -a -E '^(Unhandled|Critical) Error' "$run_dir/stderr.txt" || true; }

driver_box_count() { qt_report_lines | wc -l; }

driver_report_file() {
    local line
    line=$(qt_report_lines | sed -n "${1}p")
    line=${line% -> *}
    [[ $line == *" (file: "*")" ]] || return 0
    line=${line##* (file: }
    echo "${line%)}"
}

qt_open_n=""
qt_open_line=""

driver_wait_box() {
    local n=$1 number=$2 text=$3 got title
    qt_open_n=$n
    wait_until 30 "report box $n" qt_box_up || fail "no report box number $n within 30 s: $(qt_report_lines)"
    got=$(qt_report_lines | sed -n "${n}p")
    [[ ${got% (file: *)} == "Unhandled Error #$number: $text" ]] || fail "report $n on standard error: \"$got\", expected \"Unhandled Error #$number: $text\""
    title=$(driver_box_title)
    [[ $title == "Unhandled Error #$number" ]] || fail "box $n is titled \"$title\", expected \"Unhandled Error #$number\""
    qt_open_line=$got
    log "box $n: $got"
}
# The n-th report's box is up: shown, and its line (not yet answered) the
# last on standard error.
qt_box_up() {
    running || fail "the program ended before report box $qt_open_n"
    driver_box_visible && (($(driver_box_count) == qt_open_n)) && [[ $(qt_report_lines | tail -n1) != *" -> "* ]]
}

# Enter answers Yes; N, the No button's mnemonic, answers No.
driver_answer_box() {
    local key answer
    case $1 in
    yes) key=Return answer=Yes ;;
    no) key=n answer=No ;;
    *) fail "driver_answer_box yes|no, not $1" ;;
    esac
    driver_keys "$key"
    wait_until 5 "report $qt_open_n to be answered $answer" qt_answered "$qt_open_line -> $answer" ||
        fail "report $qt_open_n on standard error: \"$(qt_report_lines | sed -n "${qt_open_n}p")\", expected \"$qt_open_line -> $answer\""
    wait_until 5 "box $qt_open_n to close" qt_box_gone || fail "box $qt_open_n still open after $key"
}
qt_answered() { [[ $(qt_report_lines | sed -n "${qt_open_n}p") == "$1" ]]; }
# The box is gone, or the next one (a new report line) is up already.
qt_box_gone() { ! driver_box_visible || (($(driver_box_count) > qt_open_n)); }

# kestrel with the emulator, if any, in front: qt_program_command prints
# nothing; it sets qt_command to the words that start the program.
qt_program_command() {
    qt_command=()
    [[ -z ${KESTREL_QT_EMULATOR:-} ]] || read -r -a qt_command <<<"$KESTREL_QT_EMULATOR"
    qt_command+=("$run_dir/program/kestrel")
}
