#!/bin/bash
# Makes the pictures of the built-in guide again from the real windows, filled
# with a sample job (tests/ui/help/HelpPictures.cpp), and writes them small
# into resources/help/img. Run after a window changes; then rebuild.
#   scripts/help-pictures.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
command -v convert >/dev/null || { echo "ImageMagick (convert) is needed" >&2; exit 1; }
cmake --build "$build" --target ruvo_ui_tests
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=UTC RUVO_HELP_SHOTS="$shots" \
    "$build/tests/ruvo_ui_tests" --gtest_filter='HelpPictures.*' --gtest_brief=1
ls "$shots"/*.png >/dev/null
mkdir -p "$root/resources/help/img"
for f in "$shots"/*.png; do
    # A window needs no more than 256 colours; without dithering its flat
    # areas stay flat and pack small.
    convert "$f" -strip +dither -colors 256 "PNG8:$root/resources/help/img/$(basename "$f")"
done
ls -l "$root/resources/help/img"
