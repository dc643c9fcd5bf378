#pragma once

#include <QString>
#include <QStringList>

namespace ruvo {

// The name-of-works list of the parameters window, Sp/namework.txt: one
// name a line, UTF-8.
namespace DocumentNameWorks {

// The names of the file; empty when it is missing or unreadable.
QStringList load(const QString &path);
// Adds `name` when it is not empty and not in the list yet (exact match).
// Returns true when it was added.
bool add(QStringList &list, const QString &name);
// Writes the whole list through a temporary file; false (the file as it
// was) when that fails.
bool save(const QString &path, const QStringList &list, QString *error = nullptr);

} // namespace DocumentNameWorks
} // namespace ruvo
