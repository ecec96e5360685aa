#!/usr/bin/env bash
# A folder without the setup file: the first refresh pass reports error 53
# at line 146, then error 52 for each of the seven setup reads (147 to 153),
# one box at a time. Yes brings the next; No to the last one ends the
# program with exit code 0.
source "$(dirname "$0")/../desktop.sh"
desktop_begin
rm -f "$run_dir/program/KestrelUS003.set"
start_program

expected=("53|Line:146 File not found Continue?")
for statement in 147 148 149 150 151 152 153; do
    expected+=("52|Line:$statement Bad file name or number Continue?")
done
count=${#expected[@]}
for ((i = 1; i <= count; i++)); do
    IFS='|' read -r number text <<<"${expected[i - 1]}"
    driver_wait_box "$i" "$number" "$text"
    if ((i < count)); then driver_answer_box yes; else driver_answer_box no; fi
done

expect_exit_0 20
(($(driver_box_count) == count)) || fail "$(driver_box_count) reports, expected $count"
log "PASS"
