#!/bin/sh
# Regenerates the LibreOffice-made fixtures from template.fods (needs soffice).
set -e
cd "$(dirname "$0")"
profile=$(mktemp -d)
soffice -env:UserInstallation=file://$profile --headless --convert-to xlsx:"Calc MS Excel 2007 XML" template.fods
soffice -env:UserInstallation=file://$profile --headless --convert-to xls:"MS Excel 97" template.fods
mv template.xlsx lo-template.xlsx
mv template.xls lo-template.xls
rm -rf "$profile"
