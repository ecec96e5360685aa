#!/usr/bin/env bash
# scripts/check_skips.py, which test.sh's stage "skips" runs on each ctest
# run's JUnit report: a test that did not run fails unless the list allows
# it with a reason, and a report or list it cannot read never passes.
set -euo pipefail
checker=$1 fixtures=$(dirname "$0")/fixtures
# The system's interpreter starts fastest (a version manager's shim is slow).
if [[ -x /usr/bin/python3 ]]; then python=/usr/bin/python3; else python=python3; fi
empty=$(mktemp)
trap 'rm -f "$empty"' EXIT
failures=0
# expect STATUS WHY LIST REPORT...: the checker's exit status.
expect() {
    local want=$1 why=$2 status=0
    shift 2
    "$python" "$checker" "$@" >/dev/null 2>&1 || status=$?
    if ((status != want)); then
        echo "FAIL: $why: exit status $status, expected $want" >&2
        failures=$((failures + 1))
    fi
}
expect 0 "every test ran or failed" "$empty" "$fixtures/ran.xml"
expect 1 "skipped, disabled and missing tests with an empty list" "$empty" "$fixtures/ran.xml" "$fixtures/not_run.xml"
expect 0 "each test that did not run is allowed" "$fixtures/allow_all.txt" "$fixtures/not_run.xml"
expect 1 "one of three allowed" "$fixtures/allow_one.txt" "$fixtures/not_run.xml"
expect 1 "a report cut short" "$fixtures/allow_all.txt" "$fixtures/cut_short.xml"
expect 1 "a report that is missing" "$fixtures/allow_all.txt" "$fixtures/ran.xml" "$fixtures/absent.xml"
expect 1 "a list line without a reason" "$fixtures/no_reason.txt" "$fixtures/ran.xml"
expect 1 "a list that is missing" "$fixtures/absent.txt" "$fixtures/ran.xml"
((failures == 0)) || exit 1
echo "check_skips: all cases as expected"
