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
# Files a program writes into its working folder (the live feed's "listerner.ini") go there too.
cd "$home"
if [ "$gui" = "1" ] && [ -z "${DISPLAY:-}" ]; then
    # Started outside test.sh: bring a display of our own.
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
    exit $?
fi
"$@"
