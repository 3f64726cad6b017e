#!/usr/bin/env bash
# clang-tidy over the sources of src/, with the checks of .clang-tidy; every finding
# fails. Reads the compile commands of the build tree (tools/setup.sh writes them), so
# each file is checked as it is built; the files Qt's moc and rcc write are left out.
#
#   tools/tidy.sh            every source file of src/ the build compiles
#   tools/tidy.sh FILE...    those files only
#
# NOMIRA_TIDY_JOBS files at a time (default: the number of processors).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${NOMIRA_TIDY_BUILD:-$root/build}
jobs=${NOMIRA_TIDY_JOBS:-$(nproc)}
db=$build/compile_commands.json
[ -f "$db" ] || { echo "tidy: no $db: run tools/setup.sh first" >&2; exit 1; }
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$tidy" ] || { echo "tidy: clang-tidy not found (Debian package \"clang-tidy\")" >&2; exit 1; }

if (($#)); then
    files=()
    for f in "$@"; do files+=("$(realpath "$f")"); done
else
    # Every source file of src/ the build compiles, once (a file of a library may
    # appear under more than one target).
    mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db" |
        grep "^$root/src/" | grep -v '_autogen/' | sort -u)
fi
if ((${#files[@]} == 0)); then
    echo "tidy: no source files of src/ in $db" >&2
    exit 1
fi

echo "tidy: ${#files[@]} files, $jobs at a time"
# The compiler's own warnings are the build's gate; clang sees one gcc does not:
# Exiv2 0.27's API hands out std::auto_ptr, deprecated, and no caller can avoid it.
# clang-tidy counts the warnings it suppressed in Qt's and the system's headers on
# every file; only findings are worth a line.
printf '%s\0' "${files[@]}" |
    xargs -0 -n 1 -P "$jobs" "$tidy" -p "$build" --quiet --header-filter="^$root/src/" \
        --extra-arg=-Wno-unknown-warning-option \
        --extra-arg=-Wno-deprecated-declarations 2>&1 |
    { grep -v '^[0-9]* warnings\{0,1\} generated\.$' || true; }
