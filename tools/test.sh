#!/usr/bin/env bash
# Every gate, in this order: formatting against .clang-format; clang-tidy over src/
# with the checks of .clang-tidy (tools/tidy.sh); everything built
# (application, tests, benchmarks, developer tools; warnings are errors) and every
# test run; the tests again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/); the tests of threaded code under ThreadSanitizer (build-tsan/).
# Arguments go to each ctest run (for example -R core). A failing gate does not stop
# the next ones: the summary at the end names every gate that failed.
#
# NOMIRA_QUICK=1 skips the two sanitizer trees, for a quick run while working.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/setup.sh" || exit 1

failed=()
summary=()
gate() {
    local name=$1
    shift
    local start=$SECONDS
    echo "== $name"
    if "$@"; then
        summary+=("$(printf '%-10s passed  %4ds' "$name" $((SECONDS - start)))")
    else
        failed+=("$name")
        summary+=("$(printf '%-10s FAILED  %4ds' "$name" $((SECONDS - start)))")
    fi
}

build_and_test() {
    cmake --build "$root/build" && (cd "$root/build" && ctest --output-on-failure -j "$(nproc)" "$@")
}

gate format "$root/tools/format.sh" --check
gate tidy "$root/tools/tidy.sh"
gate tests build_and_test "$@"
if [ "${NOMIRA_QUICK:-}" != 1 ]; then
    gate asan+ubsan "$root/tools/sanitize.sh" address "$@"
    gate tsan "$root/tools/sanitize.sh" thread "$@"
fi

echo "== summary"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
    echo "failed: ${failed[*]}"
    exit 1
fi
