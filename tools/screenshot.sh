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
# NOMIRA_SCREENSHOT_HISTORY=1: the History dialog after two batches, the second undone.
[ "${NOMIRA_SCREENSHOT_HISTORY:-}" = "1" ] && extra+=(--history)

# NOMIRA_SCREENSHOT_SCENE=photos: a phone's camera roll named by date, Live Photos kept
# with their picture, a burst left colliding so that the hint shows.
scene=${NOMIRA_SCREENSHOT_SCENE:-holiday}
# NOMIRA_SCREENSHOT_PRESETS=1: three saved presets and the rules panel's preset menu open.
[ "${NOMIRA_SCREENSHOT_PRESETS:-}" = "1" ] && extra+=(--presets)

# NOMIRA_BUILD_DIR: an existing build folder to use instead of ./build.
build=${NOMIRA_BUILD_DIR:-$root/build}
[ -n "${NOMIRA_BUILD_DIR:-}" ] || "$root/tools/setup.sh" >/dev/null
cmake --build "$build" --target nomira_screenshot

sample=$(mktemp -d)
trap 'rm -rf "$sample"' EXIT
if [ "$scene" = "photos" ]; then
  dir="$sample/DCIM/100APPLE"
  mkdir -p "$dir"
  # name and the time the file was last changed: these files carry no Exif of their own
  shots=("IMG_4021.JPG 10:02:15" "IMG_4022.JPG 10:02:15" "IMG_4023.JPG 10:02:15"
         "IMG_4024.HEIC 10:40:03" "IMG_4024.MOV 10:40:04" "IMG_4025.HEIC 11:12:48" "IMG_4025.MOV 11:12:49"
         "IMG_4026.JPG 13:05:30" "IMG_4026.DNG 13:05:31" "IMG_4027.MOV 15:20:00" "IMG_4028.PNG 16:45:10")
  paths=()
  for s in "${shots[@]}"; do
    n=${s% *}
    : > "$dir/$n"
    touch -d "2026-11-14 ${s#* }" "$dir/$n"
    paths+=("$dir/$n")
  done
  rules=(--date --companions)
else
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
  rules=(--find "IMG_" --replace "Đà Lạt " --lowercase-ext)
fi

mkdir -p "$(dirname "$out")"
run=("$build/bin/nomira_screenshot" "$out" --lang "$lang" "${rules[@]}" "${extra[@]}" "${paths[@]}")
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1400x900x24" "${run[@]}"
else
  QT_QPA_PLATFORM=offscreen "${run[@]}"
fi
echo "Saved $out"
