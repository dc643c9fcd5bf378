#!/bin/sh
# Pictures of the program's own PDFs beside LibreOffice's, page by page, for a
# person to look at. Takes the folder the PDF test fills when RUVO_PDF_REPORT
# names it (pairs NAME-ours.pdf and NAME-lo.pdf) and writes NAME-pN.png there:
# ours on the left, LibreOffice's on the right, at 50 dpi.
#   RUVO_PDF_REPORT=/tmp/pdfs build/default/tests/ruvo_core_tests --gtest_filter='SheetPdf*'
#   bench/render/compare-pdfs.sh /tmp/pdfs
set -eu
dir=${1:?usage: compare-pdfs.sh FOLDER}
command -v pdftoppm >/dev/null || { echo "pdftoppm (poppler-utils) is needed" >&2; exit 1; }
command -v montage >/dev/null || { echo "montage (imagemagick) is needed" >&2; exit 1; }
for ours in "$dir"/*-ours.pdf; do
    [ -e "$ours" ] || continue
    name=${ours%-ours.pdf}
    [ -e "$name-lo.pdf" ] || continue
    pdftoppm -r 50 -png "$ours" "$name-ours"
    pdftoppm -r 50 -png "$name-lo.pdf" "$name-lo"
    for page in "$name"-ours-*.png; do
        n=${page##*-ours-}
        other="$name-lo-$n"
        if [ -e "$other" ]; then
            montage "$page" "$other" -tile 2x1 -geometry +4+4 "$name-p${n}"
        else
            cp "$page" "$name-p${n}"
        fi
    done
    rm -f "$name"-ours-*.png "$name"-lo-*.png
done
echo "$dir"
