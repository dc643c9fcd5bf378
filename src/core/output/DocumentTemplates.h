#pragma once

#include "core/common/DocumentTemplate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace ruvo::office {
class Workbook;
}

namespace ruvo {

// The document templates that come with the program. They are built here, so
// that the files in Sh are reproducible and can always be written again.
namespace DocumentTemplates {

using Kind = DocumentTemplate;

// "Шаблон Смета.xlsx", "Шаблон КП.xlsx", "Шаблон Локальная.xlsx".
QString fileName(Kind kind);
// The KS-2 template name; the template is made by Ks2Template.
QString ks2FileName();

// Fills a new workbook with the template.
void build(Kind kind, office::Workbook &book);
QByteArray xlsx(Kind kind);

// The note printed under a rate list (Sh/prim.txt) when the user has none.
QStringList defaultNote();

// Writes every template and prim.txt that is missing from `shFolder`, and
// every template that is empty or cannot be read (what a full disk or a lost
// right leaves); a file that is there (perhaps edited by the user) is left as
// it is, and so is an emptied prim.txt, which means no note. Returns the names
// written. A file that cannot be written is named in `error` and the others
// are still tried.
QStringList writeMissingTemplates(const QString &shFolder, QString *error = nullptr);

// Whether an empty file counts as missing.
enum class EmptyFile { Missing, Kept };

// Writes one file of `shFolder` from `content` when it is missing or cannot
// be read, all or nothing. Returns the failure, empty when the file is there.
QString writeIfMissing(const QString &shFolder, const QString &name,
                       const std::function<QByteArray()> &content, bool *written = nullptr,
                       EmptyFile empty = EmptyFile::Missing);

} // namespace DocumentTemplates
} // namespace ruvo
