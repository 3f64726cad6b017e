#!/usr/bin/env bash
# Times Nomira's headless program beside the tools a user would pick instead, as
# whole processes, in interleaved rounds on fresh copies, and prints the ratios taken
# inside each round (best and median over the rounds):
#
#   preview   NAMES plain files, find/replace + counter: nomira-cli / nomira-preview
#             against perl rename -n
#   rename    the same rule carried out: Nomira --apply against perl rename
#   photos    a folder of photos renamed by capture date (copies of the JPEGs of
#             PHOTOS, page cache dropped before each run): Nomira --apply against
#             exiv2 mv
#
# Usage: bench/side-by-side.sh [BUILD_DIR]   (default: build)
# Settings from the environment: NAMES (20000), PHOTOS_COUNT (2000), ROUNDS (5),
# PHOTOS (a folder of .jpg files; default: the date fixtures of the tests).
# Needs perl rename (Debian package "rename"), exiv2 and python3. Runs with a data
# folder of its own, so that the user's undo log is left as it was.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
names=${NAMES:-20000}
photo_count=${PHOTOS_COUNT:-2000}
rounds=${ROUNDS:-5}
photos=${PHOTOS:-$root/tests/fixtures/dates}

nomira=""
for candidate in "$build/bin/nomira-cli" "$build/bin/nomira-preview"; do
  if [ -x "$candidate" ]; then nomira=$candidate; break; fi
done
[ -n "$nomira" ] || { echo "no nomira-cli or nomira-preview in $build/bin: build it first" >&2; exit 1; }
perl_rename=$(command -v file-rename || command -v prename || command -v rename || true)
[ -n "$perl_rename" ] && "$perl_rename" --version 2>&1 | grep -q 'File::Rename' ||
  { echo "perl rename not found (Debian package \"rename\")" >&2; exit 1; }
command -v exiv2 >/dev/null || { echo "exiv2 not found (Debian package \"exiv2\")" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
# Nomira keeps its undo log and batch journals in its data folder (the XDG data home):
# a private one, removed with the rest, so that no log naming the benchmark's files
# is left in the user's own.
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_DATA_HOME"

# Templates, copied afresh for every run.
mkdir -p "$work/plain" "$work/photos"
python3 - "$work/plain" "$names" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    with open(os.path.join(folder, "note %06d.txt" % i), "w") as f:
        f.write("Shopping list: milk, eggs, bread.\n")
PY
python3 - "$photos" "$work/photos" "$photo_count" <<'PY'
import os, shutil, sys
source, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
jpegs = sorted(f for f in os.listdir(source) if f.lower().endswith((".jpg", ".jpeg")))
if not jpegs:
    sys.exit("no .jpg files in " + source)
for i in range(count):
    shutil.copyfile(os.path.join(source, jpegs[i % len(jpegs)]), os.path.join(folder, "DSC_%06d.jpg" % i))
PY

cat >"$work/plain.json" <<'EOF'
{"find": "note", "replace": "memo", "numbering": true}
EOF
cat >"$work/photos.json" <<'EOF'
{"useDateName": true, "dateFormat": "yyyy-MM-dd HH.mm.ss", "numbering": true}
EOF
# The same rule for perl rename: "note" → "memo", then " NN" before the extension.
perl_rule='s/note/memo/; s/(\.[^.]*)$/sprintf(" %02d%s", ++$main::n, $1)/e'

fresh() { # fresh <template> <dest>
  rm -rf "$2"
  cp -r "$1" "$2"
  sync
}
uncache() { # drops the folder's files from the page cache
  python3 - "$1" <<'PY'
import os, sys
for name in os.listdir(sys.argv[1]):
    fd = os.open(os.path.join(sys.argv[1], name), os.O_RDONLY)
    os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    os.close(fd)
PY
}
millis() { # millis <command...>: runs it quietly, prints its wall time in ms
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
# exiv2 answers 255 when any photo had no date to name it by, as some fixtures do.
millis_any_status() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
in_dir() { # in_dir <folder> <pattern> <command...>: the command with the folder's matching names
  local folder=$1 pattern=$2
  shift 2
  (cd "$folder" && "$@" $pattern)
}

run_nomira_preview() { millis "$nomira" --rules "$work/plain.json" "$work/run"; }
run_perl_preview() { millis in_dir "$work/run" '*.txt' "$perl_rename" -n "$perl_rule" --; }
run_nomira_rename() { fresh "$work/plain" "$work/run"; millis "$nomira" --rules "$work/plain.json" --apply "$work/run"; }
run_perl_rename() { fresh "$work/plain" "$work/run"; millis in_dir "$work/run" '*.txt' "$perl_rename" "$perl_rule" --; }
run_nomira_photos() {
  fresh "$work/photos" "$work/run"; uncache "$work/run"
  millis "$nomira" --rules "$work/photos.json" --apply "$work/run"
}
run_exiv2_photos() {
  fresh "$work/photos" "$work/run"; uncache "$work/run"
  millis_any_status in_dir "$work/run" '*.jpg' exiv2 -r '%Y-%m-%d %H.%M.%S :basename:' mv
}

ratio() { python3 -c "print('%.2f' % ($1 / max($2, 1)))"; }
summary() { # summary <label> <ratios...>
  local label=$1; shift
  python3 - "$label" "$@" <<'PY'
import statistics, sys
label, values = sys.argv[1], [float(v) for v in sys.argv[2:]]
print("%-34s best %.2f  median %.2f  (rounds: %s)" % (label, min(values), statistics.median(values), " ".join("%.2f" % v for v in values)))
PY
}

echo "Nomira: $nomira; perl rename: $perl_rename; $names plain files, $photo_count photos, $rounds rounds"
preview_ratios=() rename_ratios=() photo_ratios=()
fresh "$work/plain" "$work/run"
for ((round = 1; round <= rounds; round++)); do
  # Alternate which tool goes first, so that neither always finds the cache warmer.
  if ((round % 2)); then
    a=$(run_nomira_preview); b=$(run_perl_preview)
  else
    b=$(run_perl_preview); a=$(run_nomira_preview)
  fi
  preview_ratios+=("$(ratio "$a" "$b")")
  echo "round $round preview: nomira $a ms, rename -n $b ms"

  if ((round % 2)); then
    a=$(run_nomira_rename); b=$(run_perl_rename)
  else
    b=$(run_perl_rename); a=$(run_nomira_rename)
  fi
  rename_ratios+=("$(ratio "$a" "$b")")
  echo "round $round rename:  nomira $a ms, perl rename $b ms"

  if ((round % 2)); then
    a=$(run_nomira_photos); b=$(run_exiv2_photos)
  else
    b=$(run_exiv2_photos); a=$(run_nomira_photos)
  fi
  photo_ratios+=("$(ratio "$a" "$b")")
  echo "round $round photos:  nomira $a ms, exiv2 mv $b ms"
  fresh "$work/plain" "$work/run"
done
echo
summary "preview: nomira / rename -n" "${preview_ratios[@]}"
summary "rename: nomira / perl rename" "${rename_ratios[@]}"
summary "photos by date: nomira / exiv2" "${photo_ratios[@]}"
