#!/usr/bin/env bash
# The one list of Debian packages the project needs to build, run and test.
# Idempotent: installs only what is missing, runs `apt-get update` at most once.
#   install-deps.sh          everything: build, run, test and benchmark
#   install-deps.sh --run    only what building and running the program need
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-pdf-dev libgl-dev
  libsqlcipher-dev libzip-dev libfreexl-dev libssl-dev
  librsvg2-bin # rsvg-convert draws the icon's sizes
  # run (LibreOffice makes the PDFs, the preview and the print)
  libqt6sql6-mysql qt6-translations-l10n qt6-qpa-plugins
  fonts-dejavu-core fonts-liberation2 xdg-utils
  libreoffice-calc-nogui libreoffice-writer-nogui
)
if [ "${1:-}" != "--run" ]; then
  PACKAGES+=(
    # test and benchmark
    libgtest-dev libgmock-dev libbenchmark-dev
    sqlcipher mariadb-server mariadb-client openssl
    # the test web server (its development files need those of WebSockets)
    qt6-httpserver-dev qt6-websockets-dev
    xvfb xauth poppler-utils imagemagick python3-openpyxl libxlsxwriter-dev
    # the Debian and RPM packages and their checks (rpm brings rpmbuild)
    dpkg-dev desktop-file-utils libxml2-utils appstream rpm cpio
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
