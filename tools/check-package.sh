#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from a build tree and inspects it: every file in its
# freedesktop place, the version everywhere, dependencies from the linked libraries,
# no lintian error, valid AppStream metainfo and desktop entry.
# Usage: check-package.sh BUILD_DIR VERSION REVISION. Exits 77 (skipped) when a
# packaging tool is missing.
set -euo pipefail
build=$1 version=$2 revision=$3
for tool in cpack lintian appstreamcli desktop-file-validate dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; status=1; }
status=0

if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
deb=$(find "$work/out" -maxdepth 1 -name '*.deb')
[ -n "$deb" ] || { cat "$work/cpack.log"; echo "FAIL: no package"; exit 1; }
echo "package: $(basename "$deb")"
dpkg-deb -x "$deb" "$work/root"
root=$work/root

for f in usr/bin/nomira usr/bin/nomira-cli \
         usr/share/applications/app.nomira.Nomira.desktop \
         usr/share/icons/hicolor/scalable/apps/nomira.svg \
         usr/share/icons/hicolor/16x16/apps/nomira.png usr/share/icons/hicolor/48x48/apps/nomira.png \
         usr/share/icons/hicolor/256x256/apps/nomira.png \
         usr/share/metainfo/app.nomira.Nomira.metainfo.xml \
         usr/share/man/man1/nomira.1.gz usr/share/man/man1/nomira-cli.1.gz \
         usr/share/doc/nomira/copyright usr/share/doc/nomira/changelog.Debian.gz \
         usr/share/kio/servicemenus/nomira-rename.desktop usr/share/nemo/actions/nomira-rename.nemo_action \
         usr/share/nomira/Info.plist usr/share/nomira/en.lproj/Localizable.strings; do
  [ -f "$root/$f" ] || fail "missing /$f"
done

# One version everywhere.
[ "$(dpkg-deb -f "$deb" Version)" = "$version-$revision" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$root/usr/share/metainfo/app.nomira.Nomira.metainfo.xml" ||
  fail "metainfo release is not $version"
grep -q "<string>$version</string>" "$root/usr/share/nomira/Info.plist" || fail "Info.plist version is not $version"
zcat "$root/usr/share/doc/nomira/changelog.Debian.gz" | head -1 | grep -q "($version-$revision)" ||
  fail "changelog version is not $version-$revision"
cli_version=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/nomira-cli" --version)
[ "$cli_version" = "nomira-cli $version" ] || fail "nomira-cli --version says '$cli_version'"

# Dependencies come from the libraries the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6core6 libqt6widgets6 libicu libexiv2 libsodium; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
# Opened at run time, so the library scan cannot find them: recommended instead.
recommends=$(dpkg-deb -f "$deb" Recommends)
for lib in libheif libavformat; do
  [[ "$recommends" == *"$lib"* ]] || fail "Recommends lacks $lib: $recommends"
done

# One desktop id: the entry is named after the AppStream id, and the metainfo launches it.
launchable=$(sed -n 's#.*<launchable type="desktop-id">\(.*\)</launchable>.*#\1#p' \
  "$root/usr/share/metainfo/app.nomira.Nomira.metainfo.xml")
[ "$launchable" = "app.nomira.Nomira.desktop" ] || fail "metainfo launches '$launchable'"
[ -f "$root/usr/share/applications/$launchable" ] || fail "the launchable $launchable is not installed"
[ "$(find "$root/usr/share/applications" -name '*.desktop' | wc -l)" -eq 1 ] || fail "more than one desktop entry"

echo "--- lintian"
lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" || fail "lintian reports errors"
echo "--- appstreamcli"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/app.nomira.Nomira.metainfo.xml" ||
  fail "metainfo does not validate"
echo "--- desktop-file-validate"
# It answers 0 also for the errors it calls "will be fatal in the future".
for entry in "$root/usr/share/applications/"*.desktop; do
  if ! out=$(desktop-file-validate "$entry" 2>&1) || [[ "$out" == *error* ]]; then
    echo "$out"
    fail "$(basename "$entry") does not validate"
  fi
done
exit $status
