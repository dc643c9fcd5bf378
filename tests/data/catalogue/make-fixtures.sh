#!/bin/sh
# Regenerates lo-rates.xls, a rate file as LibreOffice writes the old format,
# from rates.csv by way of an xlsx (needs soffice).
set -e
cd "$(dirname "$0")"
profile=$(mktemp -d)
out=$(mktemp -d)
soffice -env:UserInstallation=file://$profile --headless --infilter="CSV:59,34,76,1" \
    --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir "$out" rates.csv
soffice -env:UserInstallation=file://$profile --headless \
    --convert-to xls:"MS Excel 97" --outdir "$out" "$out/rates.xlsx"
mv "$out/rates.xls" lo-rates.xls
rm -rf "$profile" "$out"
