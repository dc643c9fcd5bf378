#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch
# root and checks what a user's machine gets: the files, the desktop entry,
# the MIME types, the AppStream metainfo, the icons, the man page made from
# the current --help, the package's dependencies, and the installed program
# keeping its data in the XDG folder.
# Usage: check-deb.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
src=$2
version=$3
source "$(dirname "$0")/common.sh"

need_tools cpack dpkg-deb dpkg-shlibdeps desktop-file-validate xmllint python3 appstreamcli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  fail "cpack did not make the package"
}
deb=$(ls "$work"/out/ruvo-smeta_"$version"_*.deb 2>/dev/null | head -1 || true)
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
mapfile -t files < <(common_files)
check_files "$root" "${files[@]}" usr/share/doc/ruvo-smeta/changelog.Debian.gz

# The man page kept in the repository is the one the current --help gives.
"$build/src/ruvo-smeta-cli" --help | python3 "$src/packaging/manpage.py" "$version" >"$work/page.1"
diff -u "$src/packaging/ruvo-smeta-cli.1" "$work/page.1" >&2 ||
  fail "packaging/ruvo-smeta-cli.1 is out of date: build/default/src/ruvo-smeta-cli --help | python3 packaging/manpage.py VERSION > packaging/ruvo-smeta-cli.1"

check_tree "$root"
echo "package checked: $(basename "$deb")"
