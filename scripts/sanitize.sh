#!/usr/bin/env bash
# The sanitizer run: builds the tree with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (configured once) and runs the whole test suite there. A memory error, undefined
# behaviour, or a leak that tests/sanitizer/lsan.supp does not name fails the test it happens
# in. Arguments go to ctest; a display must be there already (test.sh brings one).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-asan"
supp="$root/tests/sanitizer"
# SORVEX_WARNINGS_AS_ERRORS in the environment sets that cache option, as in scripts/build.sh.
options=()
if [ -n "${SORVEX_WARNINGS_AS_ERRORS:-}" ]; then
    options+=("-DSORVEX_WARNINGS_AS_ERRORS=$SORVEX_WARNINGS_AS_ERRORS")
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVEX_SANITIZE=ON \
        "${options[@]}"
elif [ ${#options[@]} -gt 0 ]; then
    cmake -S "$root" -B "$build" "${options[@]}"
fi
# The build runs tools of its own (splash renderer, translation compiler) whose exit is no test.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" --parallel "$(nproc)"
# Full stacks on malloc: the leak suppressions name libraries, which frame-pointer stacks
# through them would not reach.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Mesa's llvmpipe registers its JIT code's unwind tables under libgcc's lock and allocates
# meanwhile; the slow unwinder the leak checker needs then waits on that lock for ever.
# softpipe draws the GL views without a JIT.
export GALLIUM_DRIVER=softpipe
# Everything runs several times slower here; a test function gets what its test gets.
export QTEST_FUNCTION_TIMEOUT=900000
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
