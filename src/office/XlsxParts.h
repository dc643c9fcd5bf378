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
// Column of a <c> element: its "r" address, or the one after the previous
// cell's; throws Error naming `part` for an address that is not one.
int cellColumn(QStringView ref, int lastColumn, const QString &part);
// Index of the shared string a cell of type "s" names; throws when there is none.
qulonglong sharedStringIndex(const QString &value, qulonglong count, const QString &part);
// Type and value of a cell of any type but "s" (the readers keep their shared
// strings apart), from the text of its <v> or <is>.
void setCellValue(Cell &c, QStringView type, const QString &value);
// Text of an <si> or <is> element, and its runs when it has any; the reader
// ends on the element's end tag. Phonetic guides are left out.
QString readStringItem(QXmlStreamReader &r, TextRuns *runs);

} // namespace ruvo::office::xlsx
