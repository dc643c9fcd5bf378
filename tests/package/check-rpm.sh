#!/usr/bin/env bash
# Builds the RPM package from a build folder, reads its header, unpacks it
# into a scratch root and checks what a user's machine gets: the same files
# as from the Debian package, the dependencies as RPM distributions name
# them, no system folder claimed, the changelog in the header.
# Usage: check-rpm.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
src=$2
version=$3
source "$(dirname "$0")/common.sh"

need_tools cpack rpmbuild rpm rpm2cpio cpio desktop-file-validate xmllint python3 appstreamcli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G RPM -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  fail "cpack did not make the package"
}
rpm=$(ls "$work"/out/ruvo-smeta-"$version"-1.*.rpm 2>/dev/null | head -1 || true)
[ -n "$rpm" ] || fail "no ruvo-smeta-${version}-1.*.rpm in $(ls "$work/out")"

info=$(rpm -qpi "$rpm")
echo "$info"
grep -q '^Name *: ruvo-smeta$' <<<"$info" || fail "package name"
grep -q "^Version *: $version\$" <<<"$info" || fail "version"
! grep -q '^Relocations *: /' <<<"$info" || fail "the package is relocatable"

requires=$(rpm -qpR "$rpm")
for need in 'libQt6Core.so.6()(64bit)' 'libQt6Widgets.so.6()(64bit)' 'libsqlcipher.so.0()(64bit)' \
  qt6-qtbase-gui qt6-qttranslations shared-mime-info; do
  grep -qxF "$need" <<<"$requires" || fail "$need is not in Requires: $requires"
done
[ "$(rpm -qp --recommends "$rpm")" = $'libreoffice-calc\nlibreoffice-writer' ] || fail "Recommends"
rpm -qp --changelog "$rpm" | grep -q -- "- $version-1\$" || fail "the changelog is not in the header"

# The package's list names its own files only: no folder of the system.
mapfile -t files < <(common_files)
listed=$(rpm -qpl "$rpm" | sed 's|^/||' | sort)
[ "$listed" = "$(printf '%s\n' "${files[@]}" | sort)" ] || fail "the package lists: $listed"

root=$work/root
mkdir -p "$root"
(cd "$root" && rpm2cpio "$rpm" | cpio -idm --quiet) || fail "rpm2cpio | cpio"
check_files "$root" "${files[@]}"
check_tree "$root"
echo "package checked: $(basename "$rpm")"
