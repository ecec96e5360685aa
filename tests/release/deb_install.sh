#!/usr/bin/env bash
# The amd64 Debian package as users get it. With CI=true it is installed
# with apt-get (this changes the machine); elsewhere it is unpacked with
# dpkg -x into a folder and run from there, which takes the same way
# through the program (bin/kestrel beside share/kestrel/). Then, on a private
# Xvfb, as users made by the test (removed again at the end):
#
# - the first start of kestrel makes the user's Kestrel folder, for the user
#   alone, from the shipped samples, and shows the sample chart, the picture
#   kestrel-render draws of the samples, without a box;
# - "Edit setup file" hands the user's own setup file to xdg-open (a stub
#   on the PATH records the call), the user may write it, and the changed
#   setup is drawn at the next refresh;
# - a second user gets a folder of their own; a third, who never started
#   kestrel, gets it from kestrel-render --user-folder (the user service);
# - removing and installing the package again leaves the folders as they were.
#
# Runs on the bare x11 desktop of tests/e2e, whose driver finds the window,
# reads the screen and clicks; the programs are the package's, started here
# as the test users. Needs root (useradd). Environment: RELEASE_DIR, the
# folder of the packages; E2E_BUILD as for the tests in tests/e2e.
E2E_DESKTOP=x11
source "$(dirname "$0")/../e2e/desktop.sh"
: "${RELEASE_DIR:?}" "${E2E_BUILD:?}"
# This machine's release, Debian 12.
deb=$(find "$RELEASE_DIR" -maxdepth 1 -name 'kestrel_*~deb12u1_amd64.deb' -print -quit)
[[ -n $deb ]] || fail "no kestrel_*~deb12u1_amd64.deb in $RELEASE_DIR"
(($(id -u) == 0)) || fail "needs root to make the test users"

users=()
users_dir=""
installed_here=false
deb_cleanup() {
    local status=$? user
    set +e
    driver_end
    for user in "${users[@]}"; do userdel "$user" 2>/dev/null; done
    if $installed_here; then
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 remove -y -qq kestrel >/dev/null
    fi
    if ((status == 0)); then
        rm -rf "$run_dir" "$users_dir"
    else
        log "kept $run_dir and the users' $users_dir"
        for err in "$run_dir"/*.err; do
            [[ -s $err ]] && sed "s|^|  $(basename "$err"): |" "$err" >&2
        done
    fi
    exit "$status"
}
trap deb_cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$E2E_BUILD/e2e-runs"
run_dir=$(mktemp -d "$E2E_BUILD/e2e-runs/deb-install.XXXXXX")
# What the test users reach (their homes, the unpacked package, the stub)
# is in a folder of its own that they can pass through, wherever the run
# folder is: the checkout may lie in a folder closed to them.
users_dir=$(make_short_dir) || fail "could not make a folder in /tmp"
chmod 0711 "$users_dir"
mkdir -p "$users_dir/bin" "$users_dir/homes"
chmod 0755 "$users_dir/bin" "$users_dir/homes"
: >"$users_dir/opened.txt"
chmod 0666 "$users_dir/opened.txt"
cat >"$users_dir/bin/xdg-open" <<STUB
#!/bin/sh
echo "\$PWD|\$*" >>"$users_dir/opened.txt"
STUB
chmod 0755 "$users_dir/bin/xdg-open"

install_package() {
    if [[ ${CI:-} == true ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "$deb" >/dev/null ||
            fail "apt-get install $deb failed"
        installed_here=true
        prefix=/usr
    else
        rm -rf "$users_dir/root"
        dpkg -x "$deb" "$users_dir/root"
        chmod 0755 "$users_dir/root"
        prefix=$users_dir/root/usr
    fi
}
remove_package() {
    if [[ ${CI:-} == true ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 purge -y -qq kestrel >/dev/null ||
            fail "apt-get purge kestrel failed"
        installed_here=false
        [[ ! -e /usr/bin/kestrel ]] || fail "/usr/bin/kestrel is still there after the purge"
    else
        rm -rf "$users_dir/root"
    fi
}
install_package
log "package $(basename "$deb") in $prefix"
samples=$prefix/share/kestrel

# A user of the machine, made for the test: make_user NAME sets HOME_OF_NAME.
make_user() {
    local name=kt-$1-$$
    useradd --home-dir "$users_dir/homes/$1" --create-home --shell /bin/sh --user-group "$name" ||
        fail "useradd $name failed"
    users+=("$name")
    install -d -m 0700 -o "$name" -g "$name" "$users_dir/homes/$1/runtime"
    printf -v "user_$1" '%s' "$name"
}
# user_command KEY sets user_cmd to the words that run a command as the test
# user of make_user KEY, with a clean environment; as KEY COMMAND... runs it.
user_command() {
    local name=user_$1 home=$users_dir/homes/$1
    name=${!name}
    user_cmd=(setpriv --reuid="$name" --regid="$name" --init-groups -- env -i HOME="$home" USER="$name"
        LOGNAME="$name" PATH="$users_dir/bin:/usr/bin:/bin" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$home/runtime")
}
as() {
    user_command "$1"
    shift
    "${user_cmd[@]}" "$@"
}

desktop_client_size
driver_begin

expected=$run_dir/samples.png
"$prefix/bin/kestrel-render" --linux-paths "$samples" "$expected" || fail "kestrel-render reports on the shipped samples"

# start_kestrel USER: starts the package's kestrel as USER from their home;
# it is the program the desktop's driver waits for and ends (program_pid).
start_kestrel() {
    local name=user_$1
    # exec: the process id is kestrel's own, so stopping it ends kestrel.
    (
        cd "$users_dir/homes/$1"
        user_command "$1"
        exec "${user_cmd[@]}" "$prefix/bin/kestrel" >"$run_dir/$1.out" 2>"$run_dir/$1.err"
    ) &
    program_pid=$!
    log "kestrel started as ${!name} (pid $program_pid)"
}
stop_kestrel() {
    stop_pids "$program_pid"
    program_pid=""
}
no_boxes() {
    [[ -z $(xdotool search --name '^Unhandled Error' 2>/dev/null || true) ]] || fail "a message box opened"
    ! grep -a -q -E '^(Unhandled|Critical) Error' "$run_dir/$1.err" || fail "reports: $(cat "$run_dir/$1.err")"
}
# folder_state KEY: the user's Kestrel folder, names, modes, owners and sums.
folder_state() {
    local folder=$users_dir/homes/$1/.config/kestrel
    (cd "$folder" && stat -c '%n %a %U' . * && sha256sum -- *)
}

# --- The first user's first start.
make_user a
folder_a=$users_dir/homes/a/.config/kestrel
[[ ! -e $folder_a ]] || fail "the folder is there before the first start"
start_kestrel a
driver_wait_window 30
wait_client_shows "$expected" 30
no_boxes a
log "first start: the sample chart, no box"
[[ $(stat -c '%a %U' "$folder_a") == "700 $user_a" ]] || fail "the folder is $(stat -c '%a %U' "$folder_a")"
for name in "Kestrel Help.txt" KestrelUS003.set spots.log; do
    cmp -s "$samples/$name" "$folder_a/$name" || fail "$folder_a/$name is not the shipped sample"
    [[ $(stat -c %U "$folder_a/$name") == "$user_a" ]] || fail "$name is not the user's"
done
log "the folder $folder_a is the user's, made from the samples"

# "Edit setup file" opens the user's own setup file.
menu_place "Edit setup file"
driver_click "$MENU_X" "$MENU_Y"
wait_until 5 "xdg-open to be called" test -s "$users_dir/opened.txt" || fail "Edit setup file did not call xdg-open"
[[ $(cat "$users_dir/opened.txt") == "$folder_a|KestrelUS003.set" ]] ||
    fail "xdg-open was called as \"$(cat "$users_dir/opened.txt")\", not in $folder_a"
log "Edit setup file: xdg-open KestrelUS003.set in $folder_a"

# The user saves a changed setup file (the first watched call replaced);
# the next refresh draws it as kestrel-render draws the same change.
changed=$run_dir/changed
mkdir "$changed"
cp "$samples"/* "$changed/" 2>/dev/null || true
sed '2s/.*/Q9ZZZ/' "$samples/KestrelUS003.set" >"$changed/KestrelUS003.set"
as a sh -c 'cat >"$HOME/.config/kestrel/KestrelUS003.set"' <"$changed/KestrelUS003.set" ||
    fail "the user cannot write their setup file"
"$prefix/bin/kestrel-render" --linux-paths "$changed" "$run_dir/changed.png" || fail "kestrel-render reports on the changed setup"
cmp -s "$expected" "$run_dir/changed.png" && fail "the changed setup draws the same picture; the test would prove nothing"
wait_client_shows "$run_dir/changed.png" 25
no_boxes a
log "the user's change is drawn at the next refresh"
stop_kestrel

# --- A second user: a folder of their own, the samples again.
make_user b
start_kestrel b
driver_wait_window 30
wait_client_shows "$expected" 30
no_boxes b
stop_kestrel
cmp -s "$changed/KestrelUS003.set" "$folder_a/KestrelUS003.set" || fail "the first user's setup file changed"
log "the second user got a folder of their own"

# --- A third user who never started kestrel: the service's way.
make_user c
as c "$prefix/bin/kestrel-render" --user-folder "$users_dir/homes/c/chart.png" 2>"$run_dir/c.err" ||
    fail "kestrel-render --user-folder failed"
cmp -s "$samples/KestrelUS003.set" "$users_dir/homes/c/.config/kestrel/KestrelUS003.set" ||
    fail "kestrel-render --user-folder did not make the folder"
compare -metric AE "$expected" "$users_dir/homes/c/chart.png" null: 2>/dev/null ||
    fail "kestrel-render --user-folder drew something else than the samples"
log "kestrel-render --user-folder made the third user's folder and drew the samples"

# --- Removing and installing the package again.
before_a=$(folder_state a)
before_b=$(folder_state b)
remove_package
install_package
[[ $(folder_state a) == "$before_a" ]] || fail "the first user's folder changed: $(folder_state a)"
[[ $(folder_state b) == "$before_b" ]] || fail "the second user's folder changed"
start_kestrel a
driver_wait_window 30
wait_client_shows "$run_dir/changed.png" 30
stop_kestrel
[[ $(folder_state a) == "$before_a" ]] || fail "a start after reinstalling changed the first user's folder"
log "removed and installed again: both folders as they were"
log "PASS"
