#pragma once

#include <QByteArray>
#include <QString>

namespace ruvo::office {
class Workbook;
}

namespace ruvo::RateListTemplate {

// "Шаблон Расценки.xlsx"
QString fileName();

// Row 1: the title in A1 and the date cell B1 (B1 to D1 merged); row 2: the
// column heads A2 to D2. The rate rows are written from row 3.
void build(office::Workbook &book);
QByteArray xlsx();

// Writes the template into `shFolder` when it is missing there; a file that is
// there (perhaps edited by the user) is left alone. Returns false with the
// cause in `error` when it could not be written.
bool writeIfMissing(const QString &shFolder, QString *error = nullptr);

} // namespace ruvo::RateListTemplate
