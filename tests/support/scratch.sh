# Shell helpers for test scripts that work in a scratch folder of their
# own: source this file.
#
# fail MESSAGE...   from processes.sh: logs "FAIL: MESSAGE" and exits 1.
# use_scratch DIR   empties DIR (making it) for the script's files and
#                   removes it when the script exits with status 0; after a
#                   failure it stays, to be looked at. Sets the EXIT trap.

source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

use_scratch() {
    scratch_folder=$1
    rm -rf "$scratch_folder"
    mkdir -p "$scratch_folder"
    trap 'status=$?; ((status == 0)) && rm -rf "$scratch_folder"; exit $status' EXIT
}
