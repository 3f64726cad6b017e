#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts "// SPDX-License-Identifier: GPL-3.0-or-later" at the top of every C++ source
# (src/, tests/, bench/, fuzz/, packaging/) that has no SPDX line yet. Running it again
# changes nothing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
line='// SPDX-License-Identifier: GPL-3.0-or-later'
cd "$root"
git ls-files -z -- 'src/*' 'tests/*' 'bench/*' 'fuzz/*' 'packaging/*' |
  while IFS= read -r -d '' f; do
    case "$f" in
      *.cpp | *.h | *.hpp | *.cc) ;;
      *) continue ;;
    esac
    head -n 5 "$f" | grep -q 'SPDX-License-Identifier:' && continue
    tmp=$(mktemp)
    { printf '%s\n' "$line"; cat "$f"; } >"$tmp"
    chmod --reference="$f" "$tmp"
    mv "$tmp" "$f"
    echo "$f"
  done
