#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ruvo::office::test {

// A python interpreter that has openpyxl, or empty.
QString openpyxlPython();
// Runs a python script with arguments; returns standard output, fills error on failure.
QString runPython(const QString &script, const QStringList &args, QString *error);

bool hasLibreOffice();
// Converts with LibreOffice into outDir (own profile); returns the produced file or empty.
QString libreOfficeConvert(const QString &input, const QString &format, const QString &outDir,
                           QString *error);

QString pdfText(const QString &pdf);

QString dataPath(const QString &name); // below tests/data/office

} // namespace ruvo::office::test
