#pragma once

#include "office/Error.h"
#include "office/Workbook.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QXmlStreamReader>

namespace ruvo::office::xlsx {

// Pieces of an xlsx package both the workbook reader and the sheet stream read.

Error damaged(const QString &part, const QString &detail);
// Resolves "../media/a.png" against the folder of `from`.
QString resolveTarget(const QString &from, const QString &target);
QString relsPathOf(const QString &part);
// The relationships of a .rels part's text; throws Error naming `path`.
QList<PackageRelationship> readRelationships(const QByteArray &data, const QString &path);
QString relKind(const PackageRelationship &r);
QString relIdAttribute(const QXmlStreamAttributes &attrs);
// Serial day number of an ISO date, date and time, or time of day.
double isoSerial(const QString &text);
bool boolValue(QStringView v);
// Text of an <si> or <is> element, and its runs when it has any; the reader
// ends on the element's end tag. Phonetic guides are left out.
QString readStringItem(QXmlStreamReader &r, TextRuns *runs);

} // namespace ruvo::office::xlsx
