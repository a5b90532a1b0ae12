#!/usr/bin/env bash
# Runs one test program with a HOME and XDG folders of its own, also its working folder,
# removed afterwards.
# Usage: isolated.sh GUI PROGRAM [ARGS...]   (GUI is 1 when the test needs a display)
set -u
gui="$1"
shift
home="$(mktemp -d "${TMPDIR:-/tmp}/sorvex-test.XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/runtime"
export TMPDIR="$home"
unset XDG_DOCUMENTS_DIR XDG_VIDEOS_DIR
# With no session bus named, Qt's accessibility bridge has libdbus fork a "dbus-launch" to find
# one. Under AddressSanitizer the forked child can stop for ever on an allocator lock that
# another thread held at the fork, and the test then waits for it without end. An address where
# no bus listens fails at once, and libdbus forks nothing.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$home/runtime/no-session-bus"
# Files a program writes into its working folder (the live feed's "listerner.ini") go there too.
cd "$home"

# SORVEX_TEST_TIMEOUT (seconds, CTest's limit for the test): 30 s before CTest kills a test that
# is still running, gdb writes the stacks of its processes' threads to its output, so a hang says
# where it stands. Without gdb, pgrep or the right to trace, the test simply runs; a limit of a
# minute or less leaves no time for it.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        [ "$child" = "$2" ] && continue
        echo "$child"
        descendants "$child" "$2"
    done
}
watch_for_hang() {
    local parent="$1" self="$BASHPID" deadline child name
    deadline=$(($(date +%s) + 10#$SORVEX_TEST_TIMEOUT - 30))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        sleep 1 >/dev/null 2>&1
        kill -0 "$parent" 2>/dev/null || return 0
    done
    for child in $(descendants "$parent" "$self"); do
        name="$(cat "/proc/$child/comm" 2>/dev/null)"
        case "$name" in "" | bash | sh | xvfb-run | Xvfb | xauth) continue ;; esac
        echo "isolated.sh: $name ($child) still runs near its time limit; its threads' stacks:" >&2
        timeout 25 gdb -p "$child" -batch -ex "thread apply all bt" </dev/null >&2 2>&1
    done
    # Stays until the end, so the kill at the exit never meets a process that took its number.
    while kill -0 "$parent" 2>/dev/null; do sleep 1 >/dev/null 2>&1; done
}
watcher=""
case "${SORVEX_TEST_TIMEOUT:-}" in
"" | *[!0-9]*) ;;
*)
    if [ "$((10#$SORVEX_TEST_TIMEOUT))" -gt 60 ] && command -v gdb >/dev/null 2>&1 &&
        command -v pgrep >/dev/null 2>&1; then
        watch_for_hang $$ &
        watcher=$!
    fi
    ;;
esac
trap '[ -n "$watcher" ] && kill "$watcher" 2>/dev/null; rm -rf "$home"' EXIT

if [ "$gui" = "1" ] && [ -z "${DISPLAY:-}" ]; then
    # Started outside test.sh: bring a display of our own.
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
    exit $?
fi
"$@"
