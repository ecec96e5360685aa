#!/usr/bin/env bash
# log_name_encodings.sh ansi|utf8|utf8-bom|utf8-missing: the spot log lies
# in a folder named Jörg, and the setup file names it as an editor saves it:
# in the ANSI code page (Windows-1252, o with diaeresis one byte), as UTF-8
# (two bytes), or as UTF-8 after a byte order mark, as Notepad's "UTF-8 with
# BOM" writes. Each is read: the window shows the picture kestrel-render
# draws of the folder, and no report opens over two refresh passes. The
# ANSI form is a Windows name only (on Linux the bytes are the file name),
# so it runs on the wine desktop alone. utf8-missing names in UTF-8 a file
# that is not in that folder: the report is the UTF-8 name's, 53 "File not
# found", not the 76 "Path not found" of the name read in the ANSI code
# page, whose folder does not exist.
source "$(dirname "$0")/../desktop.sh"
case ${1:-} in
ansi | utf8 | utf8-bom | utf8-missing) form=$1 ;;
*) fail "usage: log_name_encodings.sh ansi|utf8|utf8-bom|utf8-missing" ;;
esac
desktop_begin
program="$run_dir/program"
expected="$run_dir/expected.png"
worked_example "$expected"

# The folder's name on the disk is UTF-8, as Wine keeps Windows names.
folder=$'J\xc3\xb6rg'
mkdir "$program/$folder"
mv "$program/heard.txt" "$program/$folder/heard.txt"
case $form in
ansi) name=$'J\xf6rg' ;;
utf8) name=$folder ;;
utf8-bom) name=$'\xef\xbb\xbf'$folder ;;
utf8-missing) name=$folder ;;
esac
file=heard.txt
[[ $form == utf8-missing ]] && file=absent.txt
# A forward slash separates folders for both programs.
printf '%s/%s\r\nQ1AAA\r\nQ2BBB\r\nQ3CCC\r\nQ4DDD\r\nQ5EEE\r\nQ6FFF\r\n' "$name" "$file" >"$program/KestrelUS003.set"

start_program
if [[ $form == utf8-missing ]]; then
    driver_wait_box 1 53 'Line:239 File not found Continue?'
    driver_answer_box yes
    driver_wait_box 2 52 'Line:240 Bad file name or number Continue?'
    driver_answer_box yes
    driver_wait_box 3 52 'Line:241 Bad file name or number Continue?'
    driver_answer_box yes
    log "the name's own reason, 53, was reported"
    log "PASS"
    exit 0
fi
driver_wait_window 60
wait_client_shows "$expected" 30
log "the window shows the log named in $form"
# The next refresh reads the setup file again, ten seconds on.
sleep 11
running || fail "the program ended by itself"
(($(driver_box_count) == 0)) || fail "$(driver_box_count) reports opened, expected none"
wait_client_shows "$expected" 5
log "PASS"
