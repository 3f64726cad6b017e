#!/usr/bin/env bash
# Builds everything (application, tests, benchmarks, developer tools) and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/setup.sh"
cmake --build "$root/build"
cd "$root/build"
ctest --output-on-failure -j "$(nproc)" "$@"
