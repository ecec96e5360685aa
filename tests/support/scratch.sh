# Shell helpers for test scripts that work in a scratch folder of their
# own: source this file.
#
# fail MESSAGE...   says "FAIL: MESSAGE" on standard error and exits 1.
# use_scratch DIR   empties DIR (making it) for the script's files and
#                   removes it when the script exits with status 0; after a
#                   failure it stays, to be looked at. Sets the EXIT trap.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

use_scratch() {
    scratch_folder=$1
    rm -rf "$scratch_folder"
    mkdir -p "$scratch_folder"
    trap 'status=$?; ((status == 0)) && rm -rf "$scratch_folder"; exit $status' EXIT
}
