#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch
# root and checks what a user's machine gets: the files, the desktop entry,
# the MIME types, the man page made from the current --help, the package's
# dependencies, and the installed program keeping its data in the XDG folder.
# Usage: check-deb.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
src=$2
version=$3

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate xmllint python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    if [ -n "${RUVO_REQUIRE_TOOLS:-}" ]; then
      echo "$tool is missing; CI needs it"
      exit 1
    fi
    echo "skipped: $tool is missing (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  fail "cpack did not make the package"
}
deb=$(ls "$work"/out/ruvo-smeta_"$version"_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no ruvo-smeta_${version}_*.deb in $(ls "$work/out")"

info=$(dpkg-deb -I "$deb")
echo "$info"
grep -q '^ Package: ruvo-smeta$' <<<"$info" || fail "package name"
grep -q "^ Version: $version\$" <<<"$info" || fail "version"
grep -q '^ Depends: .*libqt6core6' <<<"$info" || fail "the libraries' packages are not in Depends"
grep -q '^ Depends: .*qt6-qpa-plugins' <<<"$info" || fail "the platform plugins are not in Depends"
grep -q '^ Recommends: libreoffice-calc, libreoffice-writer$' <<<"$info" || fail "Recommends"

root=$work/root
dpkg -x "$deb" "$root"
for f in usr/bin/ruvo-smeta usr/bin/ruvo-smeta-cli \
  usr/share/applications/ruvo-smeta.desktop \
  usr/share/icons/hicolor/scalable/apps/ruvo-smeta.svg \
  usr/share/mime/packages/ruvo-smeta.xml \
  usr/share/man/man1/ruvo-smeta-cli.1.gz \
  usr/share/doc/ruvo-smeta/changelog.Debian.gz; do
  [ -f "$root/$f" ] || fail "$f is not in the package"
done
extra=$(cd "$root" && find . -type f | sed 's|^\./||' | grep -v -E '^usr/(bin/ruvo-smeta(-cli)?|share/(applications|icons|mime|man|doc)/.*)$' || true)
[ -z "$extra" ] || fail "unexpected files in the package: $extra"

desktop-file-validate "$root/usr/share/applications/ruvo-smeta.desktop" || fail "desktop entry"
grep -q '^Exec=ruvo-smeta %f$' "$root/usr/share/applications/ruvo-smeta.desktop" || fail "Exec"
grep -q '^MimeType=application/x-ruvo-smeta;$' "$root/usr/share/applications/ruvo-smeta.desktop" || fail "MimeType"
xmllint --noout "$root/usr/share/mime/packages/ruvo-smeta.xml" || fail "MIME file"
python3 - "$root/usr/share/mime/packages/ruvo-smeta.xml" <<'PY' || fail "MIME types"
import sys, xml.etree.ElementTree as ET
ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
types = {t.get("type"): t for t in ET.parse(sys.argv[1]).getroot().findall("m:mime-type", ns)}
for name, glob in (("application/x-ruvo-smeta", "*.sim"), ("application/x-ruvo-scheme", "*.schm")):
    t = types[name]
    assert t.find("m:glob", ns).get("pattern") == glob, name
    assert t.find("m:sub-class-of", ns).get("type") == "application/vnd.sqlite3", name
PY

# The man page kept in the repository is the one the current --help gives.
"$build/src/ruvo-smeta-cli" --help | python3 "$src/packaging/manpage.py" "$version" >"$work/page.1"
diff -u "$src/packaging/ruvo-smeta-cli.1" "$work/page.1" >&2 ||
  fail "packaging/ruvo-smeta-cli.1 is out of date: build/default/src/ruvo-smeta-cli --help | python3 packaging/manpage.py VERSION > packaging/ruvo-smeta-cli.1"
zcat "$root/usr/share/man/man1/ruvo-smeta-cli.1.gz" | diff -q - "$src/packaging/ruvo-smeta-cli.1" >/dev/null ||
  fail "the packaged man page is not the kept one"

# Run as installed: without --workdir its data go to the XDG data folder.
home=$work/home
mkdir -p "$home"
(cd "$work" && env -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
  timeout 120 "$root/usr/bin/ruvo-smeta" --quit-after-show >"$work/run.log" 2>&1) ||
  { cat "$work/run.log" >&2; fail "the installed program did not start and close"; }
[ -d "$home/.local/share/ruvo-smeta/Sp" ] || fail "the installed program's working folder is not ~/.local/share/ruvo-smeta"
[ ! -e "$work/Sp" ] || fail "the installed program used the current directory"
env -u XDG_DATA_HOME HOME="$home" "$root/usr/bin/ruvo-smeta-cli" --version >/dev/null || fail "the installed command line"
echo "package checked: $(basename "$deb")"
