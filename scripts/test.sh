#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the Windows programs
# (win64 and win32 presets) and the Linux tests (linux preset), runs the unit
# tests and the end-to-end tests of both kestrel.exe under Wine on Xvfb (and
# a few of them again from a copy of the sources at a long path), then
# the unit tests again with the portable extended arithmetic (portable preset), under
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests
# that run threads at once under ThreadSanitizer, the Raspberry Pi builds'
# tests under qemu, the fuzz targets for a short bounded time, and the
# unit tests in a fresh system of the other Debian release (12 or 13).
#
# Every stage runs even when an earlier one failed, so one red test hides
# none of the others. The last line names the stages that failed ("build"
# when a stage could not be built, "not run" when what it needs failed) or
# says that all passed; the exit status is 1 when any failed.
#
# A skipped test did not run, though CTest counts it as passed: the stage
# "skips" fails when any test of any stage did not run, unless
# tests/allowed-skips.txt names it with the reason (scripts/check_skips.py
# reads each ctest run's JUnit report).
#
# Before its last line it prints a table of each stage's wall time and CPU
# time (user and system, of every process the stage started and waited
# for), with the number of tests of each ctest run and the totals; the
# same table is kept in build/test-times.txt. On a machine that others
# share, the CPU seconds are the figure to compare.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

# timed NAME COMMAND...: runs COMMAND and records its wall and CPU time
# under NAME for the table at the end; returns COMMAND's status. The CPU
# time is the growth of this shell's children's times (/proc/PID/stat,
# fields cutime and cstime), which counts every process that the command
# started and that was waited for.
clock_ticks=$(getconf CLK_TCK)
stage_names=()
stage_walls=()
stage_cpus=()
stage_tests=()
children_cpu_ticks() {
    local stat
    stat=$(</proc/$$/stat)
    # The fields after the command name, which is in parentheses.
    local -a fields
    read -r -a fields <<<"${stat##*) }"
    # cutime and cstime are fields 16 and 17; the list starts at field 3.
    echo $((fields[13] + fields[14]))
}
timed() {
    local name=$1
    shift
    local start_wall=$EPOCHREALTIME start_cpu status=0
    start_cpu=$(children_cpu_ticks)
    "$@" || status=$?
    local end_wall=$EPOCHREALTIME end_cpu
    end_cpu=$(children_cpu_ticks)
    local wall cpu
    wall=$(awk -v a="$start_wall" -v b="$end_wall" 'BEGIN { printf "%.0f", b - a }')
    cpu=$(awk -v t=$((end_cpu - start_cpu)) -v hz="$clock_ticks" 'BEGIN { printf "%.0f", t / hz }')
    stage_names+=("$name")
    stage_walls+=("$wall")
    stage_cpus+=("$cpu")
    stage_tests+=("")
    echo "test.sh: $name took ${wall} s wall, ${cpu} s CPU" >&2
    return "$status"
}
# times_table: the table of the stages timed so far, with the totals.
times_table() {
    local i total_wall=0 total_cpu=0
    printf '%-28s %8s %8s %8s\n' "stage" "wall s" "CPU s" "tests"
    for i in "${!stage_names[@]}"; do
        printf '%-28s %8d %8d %8s\n' "${stage_names[i]}" "${stage_walls[i]}" "${stage_cpus[i]}" "${stage_tests[i]}"
        total_wall=$((total_wall + stage_walls[i]))
        total_cpu=$((total_cpu + stage_cpus[i]))
    done
    printf '%-28s %8d %8d\n' "total" "$total_wall" "$total_cpu"
    printf '(%d cores; load average at the end: %s)\n' "$jobs" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

failed=()
# stage_failed NAME [WHY]: records a failed stage and says so at once.
stage_failed() {
    local entry=$1
    [[ -n ${2:-} ]] && entry+=" ($2)"
    failed+=("$entry")
    echo "test.sh: stage $1 failed${2:+ ($2)}" >&2
}
# configure_and_build PRESET [CMAKE ARGS...]: configures and builds one
# preset; build does it as the timed stage "build PRESET".
#
# The builds here carry line tables only (-g1) instead of full debug
# information: the same code, with the file and line that a sanitizer's
# report or a backtrace names, at three quarters of the compile time.
debug_info=(
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
    "-DCMAKE_C_FLAGS_DEBUG=-g1" "-DCMAKE_CXX_FLAGS_DEBUG=-g1"
)
configure_and_build() {
    local preset=$1
    shift
    cmake --preset "$preset" "${debug_info[@]}" "$@" >/dev/null && cmake --build --preset "$preset" -j "$jobs"
}
build() { timed "build $1" configure_and_build "$@"; }
# run_ctest REPORT_NAME CTEST ARGS...: runs ctest, timed as the stage
# "test REPORT_NAME", its JUnit report kept for the skips stage in
# build/test-reports/REPORT_NAME.xml.
reports_dir=$root/build/test-reports
rm -rf "$reports_dir"
mkdir -p "$reports_dir"
reports=()
run_ctest() {
    local name=$1 report=$reports_dir/$1.xml
    shift
    reports+=("$report")
    local status=0
    timed "test $name" ctest "$@" --output-junit "$report" || status=$?
    # The number of tests the run reported, for the table.
    stage_tests[-1]=$(count_tests "$report")
    return "$status"
}
count_tests() {
    python3 -c 'import sys, xml.etree.ElementTree as t; print(sum(1 for _ in t.parse(sys.argv[1]).iter("testcase")))' "$1" 2>/dev/null || echo "?"
}

# any_folder_stage: one end-to-end scenario of each desktop, and the unit
# test whose child gives up root, from a copy of the sources whose path is
# 250 characters long, inside a folder closed to other users (mode 0700):
# a socket or Windows path made from the checkout's path, or a file that a
# desktop's own user must read there, fails them. The copy is configured
# with the linux preset and builds only what those tests run; kestrel.exe
# is this run's. Removed again when it passes.
any_folder_tests='^(e2e_(wine|x11|openbox|wayland)_chart_matches_render|FaultBetweenPassesUnreadable\..*)$'
any_folder_build() {
    local closed=$root/build/any-folder/closed name
    rm -rf "$root/build/any-folder"
    mkdir -p -m 0700 "$closed"
    name=$(printf 'kestrel-checkout-at-a-long-path-%.0s' {1..10})
    any_folder_copy=$closed/${name:0:$((250 - ${#closed} - 1 > 16 ? 250 - ${#closed} - 1 : 16))}
    mkdir "$any_folder_copy"
    tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$any_folder_copy" -xf - && (
        cd "$any_folder_copy" &&
            cmake --preset linux "${debug_info[@]}" -DKESTREL_WIN64_EXE="$kestrel_exe" >/dev/null &&
            cmake --build --preset linux -j "$jobs" --target kestrel kestrel-render e2e_row30_mask robust_fault_test
    )
}
any_folder_stage() {
    if ! timed "build any-folder" any_folder_build; then
        stage_failed any-folder build
    elif run_ctest any-folder --test-dir "$any_folder_copy/build/linux" -j 4 --output-on-failure -R "$any_folder_tests"; then
        rm -rf "$root/build/any-folder"
    else
        stage_failed any-folder
    fi
}

timed installs scripts/install-deps.sh || stage_failed deps

kestrel_exe=""
if build win64; then
    kestrel_exe="$root/build/win64/kestrel.exe"
else
    stage_failed win64 build
fi
# The 32-bit Windows program: the same scenarios under 32-bit Wine.
kestrel_exe32=""
if build win32; then
    kestrel_exe32="$root/build/win32/kestrel.exe"
else
    stage_failed win32 build
fi

# Without a kestrel.exe of this build the end-to-end tests are left out of
# the Linux build rather than run on an old program.
if build linux -DKESTREL_WIN64_EXE="$kestrel_exe" -DKESTREL_WIN32_EXE="$kestrel_exe32"; then
    run_ctest unit --preset linux -j "$jobs" --label-exclude e2e || stage_failed unit
    if [[ -n $kestrel_exe ]]; then
        # The release archives the start tests unpack were built by the
        # unit stage (release_reproducible); they are not built again here.
        # Four at a time: one test of each desktop (Wine, bare X11,
        # openbox, Wayland; their resource locks keep two of a desktop
        # apart), each on its own display. They mostly wait on the
        # programs: the four together keep a 2-core machine about half busy.
        run_ctest e2e --preset linux -j 4 --label-regex e2e --fixture-exclude-setup release_archives || stage_failed e2e
        any_folder_stage
    else
        stage_failed e2e "not run"
        stage_failed any-folder "not run"
    fi
else
    stage_failed unit build
    stage_failed e2e "not run"
    stage_failed any-folder "not run"
fi

# The unit tests and the golden pictures again with Real computed by the
# portable ExtendedReal (the arithmetic of arm64 and armhf) instead of the
# processor's long double: every test of the chart tests it too.
if build portable; then
    run_ctest portable --preset portable -j "$jobs" || stage_failed portable
else
    stage_failed portable build
fi

if build sanitize; then
    run_ctest sanitize --preset sanitize -j "$jobs" || stage_failed sanitize
else
    stage_failed sanitize build
fi

if build tsan; then
    run_ctest tsan --preset tsan -j "$jobs" || stage_failed tsan
else
    stage_failed tsan build
fi

# The Raspberry Pi programs (presets linux-aarch64 and linux-armhf), built
# with Debian's cross compilers: under qemu-user, their portable unit tests
# and kestrel-render's golden pictures, and kestrel on Xvfb against the
# picture of this machine's kestrel-render (build/linux, from the unit
# stage). linux-armv6 (the Pi Zero and Pi 1): the static kestrel-render
# and the portable tests under qemu as an ARM1176, with its checks of the
# program (label armv6: ARMv6 code, no interpreter, 1,000 refreshes).
for preset in linux-aarch64 linux-armhf linux-armv6; do
    if build "$preset" -DKESTREL_HOST_BUILD="$root/build/linux"; then
        run_ctest "$preset" --preset "$preset" -j "$jobs" || stage_failed pi "$preset"
    else
        stage_failed pi "$preset build"
    fi
done

# The fuzz targets (clang, libFuzzer, ASan and UBSan), each for a short
# bounded time; tests/fuzz/README.md tells how to run them for longer.
if build fuzz; then
    run_ctest fuzz --preset fuzz -j "$jobs" || stage_failed fuzz
else
    stage_failed fuzz build
fi

# The linux preset's unit tests (not e2e or release) in a fresh system of
# the other Debian release, made from the mirror under build/debian-SUITE/:
# Debian 13 on a Debian 12 machine and the other way round, so a change
# that breaks either fails here (scripts/debian-check.sh).
other_release=trixie
[[ $(. /etc/os-release && echo "${VERSION_CODENAME:-}") == trixie ]] && other_release=bookworm
debian_report=$reports_dir/debian-$other_release.xml
reports+=("$debian_report")
timed "debian $other_release" scripts/debian-check.sh "$other_release" "$debian_report" "${debug_info[@]}" ||
    stage_failed debian "$other_release"
stage_tests[-1]=$(count_tests "$debian_report")

# Every test that did not run, in every ctest run above, is either listed
# with its reason or fails this stage.
if ((${#reports[@]})); then
    timed skips python3 scripts/check_skips.py tests/allowed-skips.txt "${reports[@]}" || stage_failed skips
else
    stage_failed skips "not run"
fi

times_table | tee "$root/build/test-times.txt"

if ((${#failed[@]})); then
    summary=$(printf '%s, ' "${failed[@]}")
    echo "test.sh: failed: ${summary%, }"
    exit 1
fi
echo "test.sh: all stages passed"
