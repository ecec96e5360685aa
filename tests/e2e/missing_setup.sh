#!/usr/bin/env bash
# A folder without the setup file: the first refresh pass reports error 53
# at line 146, then error 52 for each of the seven setup reads (147 to 153);
# answering No to the last one ends the program with exit code 0.
source "$(dirname "$0")/lib.sh"
e2e_begin
rm -f "$e2e_run_dir/program/KestrelUS003.set"
e2e_trace_boxes
e2e_start_program

expected=(
    "53|Line:146\\nFile not found\\nContinue?"
)
for statement in 147 148 149 150 151 152 153; do
    expected+=("52|Line:$statement\\nBad file name or number\\nContinue?")
done

count=${#expected[@]}
for ((i = 1; i <= count; i++)); do
    IFS='|' read -r number text <<<"${expected[i - 1]}"
    if ((i < count)); then answer=y; else answer=n; fi
    e2e_answer_box "$i" "$number" "$text" "$answer"
done

e2e_wait_exit 20
((e2e_program_status == 0)) || fail "exit code $e2e_program_status, not 0"
extra=$(e2e_box_count)
((extra == count)) || fail "$extra boxes opened, expected $count"
log "PASS"
