#!/usr/bin/env bash
# Runs the autopkgtests of an unpacked source package against the installed
# packages, as autopkgtest does on a testbed (the null virtualisation): from
# the source tree's top, each test's Depends installed with apt-get
# ("@" is every binary package of debian/control), AUTOPKGTEST_TMP a fresh
# folder, and a test fails on a non-zero exit or, without allow-stderr, on
# output to stderr.
#
#   autopkgtest_run.sh SOURCE_TREE LOG_DIR
set -euo pipefail
tree=${1:?usage: autopkgtest_run.sh SOURCE_TREE LOG_DIR}
logs=${2:?}
cd "$tree"
mkdir -p "$logs"
export DEBIAN_FRONTEND=noninteractive
binaries=$(sed -n 's/^Package: *//p' debian/control | tr '\n' ' ')
failed=0 ran=0

run_stanza() {
    local tests=$1 depends=$2 restrictions=$3 test status
    [[ -n $tests ]] || return 0
    depends=${depends//@/$binaries}
    # shellcheck disable=SC2086 # a list of package names
    apt-get -q install -y --no-install-recommends ${depends//,/ } >"$logs/depends.log" 2>&1 ||
        { cat "$logs/depends.log" >&2; echo "autopkgtest: the Depends of $tests cannot be installed" >&2; return 1; }
    for test in $tests; do
        export AUTOPKGTEST_TMP
        AUTOPKGTEST_TMP=$(mktemp -d)
        status=0
        "debian/tests/$test" >"$logs/$test.out" 2>"$logs/$test.err" || status=$?
        ran=$((ran + 1))
        if ((status != 0)); then
            echo "autopkgtest $test: FAIL (exit status $status)" >&2
            cat "$logs/$test.out" "$logs/$test.err" >&2
            failed=$((failed + 1))
        elif [[ -s $logs/$test.err && $restrictions != *allow-stderr* ]]; then
            echo "autopkgtest $test: FAIL (stderr)" >&2
            cat "$logs/$test.err" >&2
            failed=$((failed + 1))
        else
            echo "autopkgtest $test: PASS" >&2
        fi
        rm -rf "$AUTOPKGTEST_TMP"
    done
}

# The control file's stanzas, continuation lines joined to their field.
tests="" depends="" restrictions="" field=""
while IFS= read -r line || [[ -n $line ]]; do
    [[ $line == \#* ]] && continue
    if [[ -z ${line//[[:space:]]/} ]]; then
        run_stanza "$tests" "$depends" "$restrictions"
        tests="" depends="" restrictions="" field=""
        continue
    fi
    if [[ $line == [[:space:]]* ]]; then
        value=$line
    else
        field=${line%%:*} value=${line#*:}
    fi
    case ${field,,} in
    tests) tests+=" $value" ;;
    depends) depends+=" $value" ;;
    restrictions) restrictions+=" $value" ;;
    esac
done <debian/tests/control
run_stanza "$tests" "$depends" "$restrictions"
((ran > 0)) || { echo "autopkgtest: no test in debian/tests/control" >&2; exit 1; }
echo "autopkgtest: $((ran - failed)) passed, $failed failed" >&2
((failed == 0))
