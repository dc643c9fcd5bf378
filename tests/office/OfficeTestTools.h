#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ruvo::office::test {

// A python interpreter that has openpyxl, or empty (RequiredTools.h finds it).
QString openpyxlPython();
// Runs a python script with arguments; returns standard output, fills error on failure.
QString runPython(const QString &script, const QStringList &args, QString *error);

// Converts with LibreOffice into outDir (own profile); returns the produced file or empty.
QString libreOfficeConvert(const QString &input, const QString &format, const QString &outDir,
                           QString *error);

QString pdfText(const QString &pdf);

QString dataPath(const QString &name); // below tests/data/office

// An xlsx package of the given parts. Content types, the package relationships
// and the workbook's relationships are made up when missing: each part
// "xl/worksheets/sheetN.xml" is the target of "rIdN".
QByteArray makePackage(QMap<QString, QByteArray> parts);
QMap<QString, QByteArray> unpack(const QByteArray &xlsx);

// What is wrong with the package's XML parts: a part that is not well-formed
// (undeclared prefixes included), or a workbook, sheet, styles or shared-strings
// part whose root is not in the SpreadsheetML namespace. Empty when all is well.
QStringList xmlProblems(const QMap<QString, QByteArray> &parts);

} // namespace ruvo::office::test
