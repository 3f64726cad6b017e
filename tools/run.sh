#!/usr/bin/env bash
# Builds Nomira and starts it; paths given here are opened in the window.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/setup.sh"
cmake --build "$root/build" --target nomira
exec "$root/build/bin/nomira" "$@"
