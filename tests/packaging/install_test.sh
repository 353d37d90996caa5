#!/usr/bin/env bash
# The desktop install: `cmake --install` into a scratch prefix puts the program, desktop entry, icons, AppStream
# metadata and manual page in the standard places, and the validators accept them; `cpack -G DEB` makes a
# package whose dependencies name the libraries the program links, and the program unpacked from it starts.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
id=korvane.tessaly.farnook

# ---- cmake --install -------------------------------------------------------------------------------------
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cd "$scratch/prefix"
for f in bin/farnook "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
  "share/icons/hicolor/scalable/apps/$id.svg" "share/icons/hicolor/256x256/apps/$id.png" \
  share/man/man1/farnook.1.gz share/doc/farnook/copyright; do
  [ -f "$f" ] || fail "cmake --install did not put $f"
done
[ -x bin/farnook ] || fail "bin/farnook is not executable"
# The PNG really is 256 × 256 (width and height of the IHDR chunk).
size="$(od -An -tu1 -j16 -N8 "share/icons/hicolor/256x256/apps/$id.png" | tr -s ' ' | sed 's/^ //')"
[ "$size" = "0 0 1 0 0 0 1 0" ] || fail "the 256 px icon is not 256 x 256 (IHDR $size)"
desktop-file-validate "share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
# The desktop entry names the installed program and icon.
grep -qx "Exec=farnook" "share/applications/$id.desktop" || fail "Exec is not the installed program"
grep -qx "Icon=$id" "share/applications/$id.desktop" || fail "Icon is not the installed icon"
[ "$(bin/farnook --version)" = "2.0.0" ] || fail "installed farnook --version"

# ---- cpack -G DEB ----------------------------------------------------------------------------------------
cd "$scratch"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >cpack.log 2>&1 || { cat cpack.log; fail "cpack"; }
deb="$(ls "$scratch"/package/farnook_*.deb)"
[ -f "$deb" ] || fail "no .deb made"
dpkg-deb --field "$deb" Package | grep -qx farnook || fail "package name"
[ "$(dpkg-deb --field "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
depends="$(dpkg-deb --field "$deb" Depends)"
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libsqlite3-0 libssl3 libpaho-mqtt1.3 libboost-json1.81.0 libspdlog1.10 \
  libnotify4 libbrotli1 libc6; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
contents="$(dpkg-deb --contents "$deb" | awk '{print $6}')"
for f in ./usr/bin/farnook "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
  "./usr/share/icons/hicolor/256x256/apps/$id.png" "./usr/share/icons/hicolor/scalable/apps/$id.svg"; do
  grep -qx "$f" <<<"$contents" || fail "the package lacks $f"
done
# Into a scratch root, then started from there.
dpkg-deb --extract "$deb" "$scratch/root"
[ "$("$scratch/root/usr/bin/farnook" --version)" = "2.0.0" ] || fail "farnook --version from the package"
"$scratch/root/usr/bin/farnook" export --help | grep -q -- "--format" || fail "farnook export --help from the package"
# The packaged program is stripped: no debugging sections.
if readelf -S "$scratch/root/usr/bin/farnook" | grep -q '\.debug_info'; then fail "the packaged program is not stripped"; fi

# lintian, where installed: no errors.
if command -v lintian >/dev/null; then
  lintian --no-tag-display-limit --fail-on error "$deb" >lintian.log 2>&1 || { cat lintian.log; fail "lintian"; }
fi
echo "desktop install: ok ($deb)"
