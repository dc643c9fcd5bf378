#pragma once

#include <QString>
#include <QStringList>

namespace ruvo {

// The SQL string literal of a value: single quotes, inner single quotes doubled.
QString quoted(const QString &value);

// True for identifiers that may be joined into a statement (table names that
// come from data, per-user remote table names): a letter or "_" first, then
// letters, digits and "_", at most 64 characters.
bool isSafeIdentifier(const QString &name);
// True when `name` is one of `allowed` (exact match) and is a safe identifier.
bool isAllowedIdentifier(const QString &name, const QStringList &allowed);

} // namespace ruvo
