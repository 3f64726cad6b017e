#!/usr/bin/env bash
# A phone's camera roll renamed by capture date, Nomira with numbering where names
# collide and companions kept with their photo, against exiftool's
# '-FileName<DateTimeOriginal' with %-c, on fresh copies each round: wall times, and
# how many files each renamed. exiftool is skipped when it is missing (Debian package
# libimage-exiftool-perl).
#
# Usage: bench/photo-roll.sh [BUILD_DIR]   (default: build)
# Settings from the environment: COUNT (2000), ROUNDS (3), PHOTO (a .jpg with an Exif
# date; default: the date fixture of the tests).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
count=${COUNT:-2000}
rounds=${ROUNDS:-3}
photo=${PHOTO:-$root/tests/fixtures/dates/exif-date.jpg}
nomira=$build/bin/nomira-cli
[ -x "$nomira" ] || { echo "no nomira-cli in $build/bin: build it first" >&2; exit 1; }
exiftool=$(command -v exiftool || true)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

# Bursts of five photos in one second (one Exif date for all: the worst case for
# collisions), every third a Live Photo with its MOV, every tenth with a DNG and an XMP.
mkdir -p "$work/roll"
python3 - "$photo" "$work/roll" "$count" <<'PY'
import os, shutil, sys
photo, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
made, i = 0, 0
while made < count:
    stem = os.path.join(folder, "IMG_%05d" % i)
    shutil.copyfile(photo, stem + ".JPG"); made += 1
    if i % 3 == 1 and made < count:
        open(stem + ".MOV", "wb").write(b"moov"); made += 1
    if i % 10 == 0 and made + 1 < count:
        shutil.copyfile(photo, stem + ".DNG"); open(stem + ".xmp", "w").write("<x/>"); made += 2
    i += 1
PY

fresh() { rm -rf "$work/run"; cp -a "$work/roll" "$work/run"; }
renamed() { # files whose name no longer starts with IMG_
  find "$work/run" -maxdepth 1 -type f ! -name 'IMG_*' | wc -l
}
millis() {
  local start end
  start=$(date +%s%N); "$@" >/dev/null 2>&1 || true; end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

echo "$count files, $rounds rounds; exiftool: ${exiftool:-missing, skipped}"
for ((round = 1; round <= rounds; round++)); do
  fresh
  a=$(millis "$nomira" --date --fix-duplicates --companions --apply "$work/run")
  echo "round $round nomira:   $a ms, $(renamed) renamed"
  if [ -n "$exiftool" ]; then
    fresh
    b=$(millis "$exiftool" '-FileName<DateTimeOriginal' -d '%Y-%m-%d %H.%M.%S%%-c.%%e' "$work/run")
    echo "round $round exiftool: $b ms, $(renamed) renamed"
  fi
done
