#!/usr/bin/env bash
# Installs what is missing, builds (Release), checks the format of the sources and runs every
# test; GUI tests run under Xvfb. With --all the suite then runs a second time, built with
# AddressSanitizer and UndefinedBehaviorSanitizer (scripts/sanitize.sh, build-asan/).
# Usage: ./test.sh [--all] [CTEST ARGUMENTS...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sanitized=0
if [ "${1:-}" = "--all" ]; then
    sanitized=1
    shift
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cmake --build "$root/build" --target format-check
cd "$root/build"
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --parallel "$(nproc)" "$@" || status=1
if [ "$sanitized" -eq 1 ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$root/scripts/sanitize.sh" "$@" || status=1
fi
exit "$status"
