#!/usr/bin/env bash
# Installs what Nomira needs from Debian's packages (only what is missing, through
# sudo when not root) and configures the build in ./build. Sourced by run.sh and
# test.sh; safe to run again.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev qt6-translations-l10n qt6-l10n-tools desktop-file-utils
          libicu-dev libexiv2-dev libheif-dev libavformat-dev libsodium-dev googletest libgtest-dev libbenchmark-dev
          clang-format clang-tidy dosfstools fusefat)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Warnings are errors in every build, not only in CI.
cmake -S "$root" -B "$root/build" -G Ninja -DNOMIRA_WARNINGS_AS_ERRORS=ON ${NOMIRA_CMAKE_ARGS:-}
