#!/usr/bin/env bash
# Configures (Release, once) and builds the whole tree into build/. SORVEX_WARNINGS_AS_ERRORS
# (ON or OFF) in the environment sets the cache option of that name, in a build folder made
# earlier too; without it the folder keeps what it has.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
options=()
if [ -n "${SORVEX_WARNINGS_AS_ERRORS:-}" ]; then
    options+=("-DSORVEX_WARNINGS_AS_ERRORS=$SORVEX_WARNINGS_AS_ERRORS")
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${options[@]}"
elif [ ${#options[@]} -gt 0 ]; then
    cmake -S "$root" -B "$build" "${options[@]}"
fi
cmake --build "$build" --parallel "$(nproc)"
