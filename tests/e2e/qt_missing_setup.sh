#!/usr/bin/env bash
# A folder without the setup file: the first refresh pass reports error 53
# at line 146, then error 52 for each of the seven setup reads (147 to 153),
# each as a box titled "Unhandled Error #N" and as a line on standard error
# that ends with the answer once there is one. Enter answers Yes and brings
# the next; N (the No button's mnemonic) answers No to the last one, which
# ends kestrel with exit code 0.
source "$(dirname "$0")/qt_lib.sh"
qt_begin
rm -f "$qt_run_dir/program/KestrelUS003.set"
qt_start_program

expected=("53|Unhandled Error #53: Line:146 File not found Continue?")
for statement in 147 148 149 150 151 152 153; do
    expected+=("52|Unhandled Error #52: Line:$statement Bad file name or number Continue?")
done

count=${#expected[@]}
for ((i = 1; i <= count; i++)); do
    IFS='|' read -r number line <<<"${expected[i - 1]}"
    id=$(qt_wait_window_named "^Unhandled Error #$number\$" 20)
    got=$(qt_report_lines | sed -n "${i}p")
    [[ $got == "$line" ]] || fail "report $i on standard error: \"$got\", expected \"$line\""
    (($(qt_report_lines | wc -l) == i)) || fail "$(qt_report_lines | wc -l) reports on standard error with box $i open"
    log "box $i: $got"
    if ((i < count)); then key=Return; else key=n; fi
    xdotool windowfocus "$id" 2>/dev/null || true
    xdotool key "$key"
    deadline=$((SECONDS + 5))
    while xdotool getwindowname "$id" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || fail "box $i did not close after $key"
        sleep 0.05
    done
done

qt_wait_exit 5
((qt_program_status == 0)) || fail "exit code $qt_program_status, not 0"
(($(qt_report_lines | wc -l) == count)) || fail "$(qt_report_lines | wc -l) reports on standard error, expected $count"
for ((i = 1; i <= count; i++)); do
    IFS='|' read -r number line <<<"${expected[i - 1]}"
    if ((i < count)); then line+=" -> Yes"; else line+=" -> No"; fi
    got=$(qt_report_lines | sed -n "${i}p")
    [[ $got == "$line" ]] || fail "report $i on standard error: \"$got\", expected \"$line\""
done
log "PASS"
