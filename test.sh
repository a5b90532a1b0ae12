#!/usr/bin/env bash
# Installs what is missing, builds, checks the format of the sources and runs every test;
# GUI tests run under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cmake --build "$root/build" --target format-check
cd "$root/build"
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --output-on-failure --parallel "$(nproc)" "$@" || status=1
# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/).
xvfb-run -a -s "-screen 0 1920x1080x24" "$root/scripts/sanitize.sh" "$@" || status=1
exit "$status"
