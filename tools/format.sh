#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format.
#
#   tools/format.sh             reformat every source file in place
#   tools/format.sh FILE...     reformat only these
#   tools/format.sh --check     change nothing; list the files that differ and fail
#
# The sources are the tracked and new (not ignored) *.cpp and *.h files of src/,
# tests/, bench/, fuzz/ and cmake/; outside a git checkout, every such file there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

check=false
if [ "${1:-}" = "--check" ]; then
    check=true
    shift
fi

format=$(command -v clang-format || true)
if [ -z "$format" ]; then
    echo "format: clang-format is missing (tools/setup.sh installs it)" >&2
    exit 2
fi

files=()
if (($#)); then
    files=("$@")
elif git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    while IFS= read -r -d '' f; do
        [ -f "$f" ] && files+=("$f")
    done < <(git ls-files -z --cached --others --exclude-standard -- \
        'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
        'fuzz/*.cpp' 'fuzz/*.h' 'cmake/*.cpp' 'cmake/*.h')
else
    while IFS= read -r -d '' f; do
        files+=("${f#./}")
    done < <(find src tests bench fuzz cmake -type f \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null)
fi

if ! $check; then
    ((${#files[@]})) && "$format" -i --style=file "${files[@]}"
    exit 0
fi

# A file is listed when clang-format would change it; the count of changed lines says
# how far off it is.
bad=()
for f in "${files[@]}"; do
    if ! "$format" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
        bad+=("$f")
    fi
done
if ((${#bad[@]} == 0)); then
    echo "format: ${#files[@]} files match .clang-format"
    exit 0
fi
echo "format: ${#bad[@]} of ${#files[@]} files do not match .clang-format:" >&2
for f in "${bad[@]}"; do
    lines=$("$format" --style=file "$f" | diff "$f" - | grep -c '^>' || true)
    printf '  %s (%s lines differ)\n' "$f" "$lines" >&2
done
echo "format: run tools/format.sh FILE... to fix them" >&2
exit 1
