#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package: a Release build without tests and benchmarks in
# ./build-package, then CPack. Prints the path of the .deb.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/setup.sh" dpkg-dev file >/dev/null
out=$root/build-package
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOMIRA_BUILD_TESTS=OFF -DNOMIRA_BUILD_BENCH=OFF \
  ${NOMIRA_CMAKE_ARGS:-} >/dev/null
cmake --build "$out"
(cd "$out" && cpack --config CPackConfig.cmake >/dev/null)
find "$out" -maxdepth 1 -name '*.deb' -newer "$out/CPackConfig.cmake"
