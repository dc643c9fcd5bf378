# What the Debian and the RPM package both put on a user's machine, checked
# in a scratch root the package was unpacked into. Sourced by check-deb.sh and
# check-rpm.sh, which set $build, $src, $version and $work first.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Exits 77 (skipped) when a tool is missing, or fails when CI needs it.
need_tools() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      if [ -n "${RUVO_REQUIRE_TOOLS:-}" ]; then
        echo "$tool is missing; CI needs it"
        exit 1
      fi
      echo "skipped: $tool is missing (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
}

icon_sizes=(16 22 24 32 48 64 128 256)

# The files every package holds, below the root.
common_files() {
  printf '%s\n' usr/bin/ruvo-smeta usr/bin/ruvo-smeta-cli \
    usr/share/applications/ruvo-smeta.desktop \
    usr/share/icons/hicolor/scalable/apps/ruvo-smeta.svg \
    usr/share/mime/packages/ruvo-smeta.xml \
    usr/share/metainfo/example.ruvo_smeta.RuvoSmeta.metainfo.xml \
    usr/share/man/man1/ruvo-smeta-cli.1.gz
  for size in "${icon_sizes[@]}"; do
    echo "usr/share/icons/hicolor/${size}x${size}/apps/ruvo-smeta.png"
  done
}

# check_files ROOT FILE...: exactly these files, nothing else.
check_files() {
  local root=$1
  shift
  local f
  for f in "$@"; do
    [ -f "$root/$f" ] || fail "$f is not in the package"
  done
  local extra
  extra=$(comm -23 <(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) \
    <(printf '%s\n' "$@" | sort))
  [ -z "$extra" ] || fail "unexpected files in the package: $extra"
}

check_tree() {
  local root=$1
  local desktop=$root/usr/share/applications/ruvo-smeta.desktop
  desktop-file-validate "$desktop" || fail "desktop entry"
  grep -q '^Exec=ruvo-smeta %f$' "$desktop" || fail "Exec"
  grep -q '^Icon=ruvo-smeta$' "$desktop" || fail "Icon"
  grep -q '^MimeType=application/x-ruvo-smeta;$' "$desktop" || fail "MimeType"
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

  # Errors and warnings fail; notes and pedantic remarks do not.
  local metainfo=$root/usr/share/metainfo/example.ruvo_smeta.RuvoSmeta.metainfo.xml
  appstreamcli validate --no-net "$metainfo" || fail "the AppStream metainfo is not valid"
  # The tree as installed: file named after the id, its desktop entry there.
  appstreamcli validate-tree --no-net "$root" || fail "the AppStream metainfo does not fit the installed files"
  python3 - "$root" "$src" "$version" "$metainfo" <<'PY' || fail "the AppStream metainfo does not match the package"
import os, re, sys, xml.etree.ElementTree as ET
root, src, version, metainfo = sys.argv[1:]
c = ET.parse(metainfo).getroot()
lang = "{http://www.w3.org/XML/1998/namespace}lang"
def texts(tag):
    return {e.get(lang, "en"): e.text.strip() for e in c.findall(tag)}
problems = []
def expect(ok, what):
    if not ok:
        problems.append(what)
for tag in ("name", "summary"):
    expect(set(texts(tag)) >= {"en", "ru"}, f"{tag} in English and Russian")
paragraphs = {p.get(lang, "en") for p in c.findall("description/p")}
expect(paragraphs >= {"en", "ru"}, "description in English and Russian")
launch = c.find("launchable[@type='desktop-id']")
expect(launch is not None and launch.text == "ruvo-smeta.desktop", "launchable is ruvo-smeta.desktop")
expect(c.findtext("provides/id") == "ruvo-smeta.desktop", "provides the desktop id")
expect(c.findtext("icon[@type='stock']") == "ruvo-smeta", "stock icon")
expect(c.find("content_rating") is not None, "content rating")
for b in c.findall("provides/binary"):
    expect(os.path.isfile(os.path.join(root, "usr/bin", b.text)), f"binary {b.text} is in the package")
desktop = open(os.path.join(root, "usr/share/applications/ruvo-smeta.desktop"), encoding="utf-8").read()
declared = re.search(r"^MimeType=(.*)$", desktop, re.M).group(1).strip(";").split(";")
media = [m.text for m in c.findall("provides/mediatype")]
expect(media and set(media) <= set(declared), f"media types {media} are the desktop entry's {declared}")
# The latest release is the changelog's latest entry and the package's version.
log = open(os.path.join(src, "packaging/changelog"), encoding="utf-8").read()
log_version = re.match(r"ruvo-smeta \(([^)]+)\)", log).group(1)
day, month, year = re.search(r"^ -- .*  \w{3}, (\d+) (\w{3}) (\d{4}) ", log, re.M).groups()
months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
log_date = f"{year}-{months.index(month) + 1:02d}-{int(day):02d}"
release = c.find("releases/release")
expect(release is not None and release.get("version") == log_version == version,
       f"latest release {release is not None and release.get('version')} is the changelog's {log_version} and the package's {version}")
expect(release is not None and release.get("date") == log_date, f"release date is the changelog's {log_date}")
shots = c.findall("screenshots/screenshot/image")
expect(shots, "screenshots")
for s in shots:
    m = re.match(r"https://[^/]+/.*/raw/branch/main/(docs/[^/]+\.png)$", s.text.strip())
    expect(m and os.path.isfile(os.path.join(src, m.group(1))), f"screenshot {s.text} is a picture in docs/")
for p in problems:
    print("metainfo:", p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

  python3 - "$root" "${icon_sizes[@]}" <<'PY' || fail "icons"
import struct, sys
root, sizes = sys.argv[1], sys.argv[2:]
for size in sizes:
    path = f"{root}/usr/share/icons/hicolor/{size}x{size}/apps/ruvo-smeta.png"
    head = open(path, "rb").read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path} is not a PNG"
    w, h = struct.unpack(">II", head[16:24])
    assert (w, h) == (int(size), int(size)), f"{path} is {w}x{h}"
PY

  zcat "$root/usr/share/man/man1/ruvo-smeta-cli.1.gz" | diff -q - "$src/packaging/ruvo-smeta-cli.1" >/dev/null ||
    fail "the packaged man page is not the kept one"

  # Run as installed: without --workdir its data go to the XDG data folder.
  local home=$work/home
  mkdir -p "$home"
  (cd "$work" && env -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
    timeout 120 "$root/usr/bin/ruvo-smeta" --quit-after-show >"$work/run.log" 2>&1) ||
    {
      cat "$work/run.log" >&2
      fail "the installed program did not start and close"
    }
  [ -d "$home/.local/share/ruvo-smeta/Sp" ] || fail "the installed program's working folder is not ~/.local/share/ruvo-smeta"
  [ ! -e "$work/Sp" ] || fail "the installed program used the current directory"
  env -u XDG_DATA_HOME HOME="$home" "$root/usr/bin/ruvo-smeta-cli" --version >/dev/null || fail "the installed command line"
}
