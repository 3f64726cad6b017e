#!/usr/bin/env bash
# Renders the main window over a sample folder (realistic names, several changed by a
# find-and-replace, one taken name) and saves it as docs/screenshot.png, or as the
# file given. Uses a real X display through xvfb-run when present, else offscreen.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/screenshot.png}")
lang=${NOMIRA_SCREENSHOT_LANG:-vi}
# NOMIRA_SCREENSHOT_DARK=1: the window under a dark palette.
extra=()
[ "${NOMIRA_SCREENSHOT_DARK:-}" = "1" ] && extra+=(--dark)
# NOMIRA_SCREENSHOT_MIN=1: the window at its minimum size.
[ "${NOMIRA_SCREENSHOT_MIN:-}" = "1" ] && extra+=(--min)
# NOMIRA_SCREENSHOT_PRESETS=1: three saved presets and the rules panel's preset menu open.
[ "${NOMIRA_SCREENSHOT_PRESETS:-}" = "1" ] && extra+=(--presets)

# NOMIRA_BUILD_DIR: an existing build folder to use instead of ./build.
build=${NOMIRA_BUILD_DIR:-$root/build}
[ -n "${NOMIRA_BUILD_DIR:-}" ] || "$root/tools/setup.sh" >/dev/null
cmake --build "$build" --target nomira_screenshot

sample=$(mktemp -d)
trap 'rm -rf "$sample"' EXIT
dir="$sample/Đà Lạt 11-2026"
mkdir -p "$dir"
names=("IMG_4021.JPG" "IMG_4022.JPG" "IMG_4023.JPG" "IMG_4024.HEIC" "IMG_4025.JPG" "IMG_4026.MOV"
       "IMG_4027.JPG" "IMG_4028.JPG" "DSC_0107.JPG" "Chợ đêm.jpg" "Hồ Xuân Hương.jpg"
       "Ảnh cả nhà 01.jpg" "Ảnh cả nhà 02.jpg" "Vé xe khách.pdf" "Lịch trình.docx")
for n in "${names[@]}"; do : > "$dir/$n"; done
# Already in the folder but not in the list: the rename of IMG_4023 collides with it.
: > "$dir/Đà Lạt 4023.jpg"
paths=()
for n in "${names[@]}"; do paths+=("$dir/$n"); done

mkdir -p "$(dirname "$out")"
run=("$build/bin/nomira_screenshot" "$out" --lang "$lang" --find "IMG_" --replace "Đà Lạt " --lowercase-ext "${extra[@]}" "${paths[@]}")
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1400x900x24" "${run[@]}"
else
  QT_QPA_PLATFORM=offscreen "${run[@]}"
fi
echo "Saved $out"
