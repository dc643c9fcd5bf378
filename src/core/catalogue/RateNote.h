#pragma once

#include <QStringList>

namespace ruvo {

// The note printed under an exported rate list: Sh/prim.txt.
namespace RateNote {

// The text the note has when the user has written none.
QStringList defaultLines();

QString filePath(const QString &shFolder);

// The lines of the file when it exists, `fallback` otherwise. The file is
// read as UTF-8 when it is valid UTF-8, else as CP1251 (what older
// installations wrote). An empty file means no note.
QStringList read(const QString &shFolder, const QStringList &fallback);

// Writes the lines as UTF-8, all or nothing: a failure throws Error and
// leaves the old file as it was.
void write(const QString &shFolder, const QStringList &lines);

} // namespace RateNote
} // namespace ruvo
