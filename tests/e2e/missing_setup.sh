#!/usr/bin/env bash
# A folder without the setup file: the first refresh pass reports error 53
# at line 146, then error 52 for each of the seven setup reads (147 to 153);
# answering No to the last one ends the program with exit code 0.
#
# The boxes' captions are read from their X windows; their texts from Wine's
# own trace of each message box as it opens (the msgbox debug channel).
source "$(dirname "$0")/lib.sh"
e2e_begin
rm -f "$e2e_run_dir/program/KestrelUS003.set"
export WINEDEBUG=-all,trace+msgbox
e2e_start_program

expected=(
    "53|Line:146\\nFile not found\\nContinue?"
)
for statement in 147 148 149 150 151 152 153; do
    expected+=("52|Line:$statement\\nBad file name or number\\nContinue?")
done

# Prints the text of the n-th message box that opened (1-based), waiting
# up to 60 s for it.
box_text() {
    local n=$1 deadline=$((SECONDS + 60)) line
    while ((SECONDS < deadline)); do
        line=$(grep -a 'MSGBOX_OnInit' "$e2e_run_dir/wine.log" | sed -n "${n}p" || true)
        if [[ -n $line ]]; then
            # The trace ends with the text as L"...".
            sed -E 's/.*MSGBOX_OnInit L"(.*)"\r?$/\1/' <<<"$line"
            return 0
        fi
        kill -0 "$e2e_program_pid" 2>/dev/null || fail "kestrel.exe ended before box $n"
        sleep 0.2
    done
    fail "no message box number $n within 60 s"
}

count=${#expected[@]}
for ((i = 1; i <= count; i++)); do
    IFS='|' read -r number text <<<"${expected[i - 1]}"
    got=$(box_text "$i")
    [[ $got == "$text" ]] || fail "box $i: text \"$got\", expected \"$text\""
    id=$(e2e_wait_window_named "^Unhandled Error #$number\$" 30)
    log "box $i: #$number \"$got\""
    if ((i < count)); then
        answer=y
    else
        answer=n
    fi
    # A box opens a moment before it takes keys: press again until it closes.
    closed=0
    for attempt in 1 2 3 4 5; do
        sleep 0.5
        # A real key press through the X server: a key sent to one window
        # with XSendEvent loses its release when the box closes on the
        # press, and Wine then answers every later box by itself.
        xdotool windowfocus "$id" 2>/dev/null || true
        xdotool key "$answer" 2>/dev/null || true
        deadline=$((SECONDS + 3))
        while ((SECONDS < deadline)); do
            if ! xdotool getwindowname "$id" >/dev/null 2>&1; then
                closed=1
                break
            fi
            sleep 0.1
        done
        ((closed)) && break
    done
    ((closed)) || fail "box $i did not close after \"$answer\""
done

e2e_wait_exit 20
((e2e_program_status == 0)) || fail "exit code $e2e_program_status, not 0"
extra=$(grep -ac 'MSGBOX_OnInit' "$e2e_run_dir/wine.log" || true)
((extra == count)) || fail "$extra boxes opened, expected $count"
log "PASS"
