#!/usr/bin/env bash
# Builds and runs the tests under a sanitizer, each in a build tree of its own:
#
#   tools/sanitize.sh address [ctest args]   AddressSanitizer and UndefinedBehaviorSanitizer
#                                            over every test, in build-asan/
#   tools/sanitize.sh thread  [ctest args]   ThreadSanitizer over the tests labelled
#                                            "threads" (code that starts threads), in build-tsan/
#
# Any report fails the test that produced it. Benchmarks are not built here.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
kind=${1:-}
shift || true

case "$kind" in
address)
    tree="$root/build-asan"
    sanitize="address,undefined"
    ;;
thread)
    tree="$root/build-tsan"
    sanitize="thread"
    ;;
*)
    echo "usage: tools/sanitize.sh address|thread [ctest args]" >&2
    exit 2
    ;;
esac

"$root/tools/setup.sh" >/dev/null
cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOMIRA_SANITIZE="$sanitize" \
    -DNOMIRA_BUILD_BENCH=OFF -DNOMIRA_WARNINGS_AS_ERRORS=ON ${NOMIRA_CMAKE_ARGS:-} >/dev/null

supp="$root/tools/sanitizers"
# halt_on_error with a distinct exit code, so that a report can never pass for a
# test's own failure or success.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:exitcode=86:detect_stack_use_after_return=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="halt_on_error=1:exitcode=86:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

cd "$tree"
if [ "$kind" = thread ]; then
    # Only the programs of the labelled tests are built: every test program is named
    # after its test.
    mapfile -t targets < <(ctest -N -L threads | sed -n 's/^ *Test *#[0-9]*: *//p')
    if ((${#targets[@]} == 0)); then
        echo "sanitize: no test carries the label \"threads\"" >&2
        exit 1
    fi
    cmake --build . --target "${targets[@]}"
    ctest --output-on-failure -j "$(nproc)" -L threads "$@"
else
    # Two cases race the clock, not the code: a watcher that must see a batch half way
    # before it ends, and a 20,000-file undo given five seconds. The sanitizers slow
    # both sides several times over, so they run in the normal tree only.
    export GTEST_FILTER="${GTEST_FILTER:--CliToolTest.BatchKilledAtAnyMomentIsRecoveredAtTheNextStart:DesktopTest.TwentyThousandFileApplyKeepsTheEventLoopTurning}"
    cmake --build .
    ctest --output-on-failure -j "$(nproc)" "$@"
fi
