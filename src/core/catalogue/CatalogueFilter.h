#pragma once

#include <QString>

namespace ruvo {

// The condition placed after WHERE when a catalogue is read. Built only here,
// from fixed texts and quoted values: no typed text reaches SQL unquoted.
namespace CatalogueFilter {

QString all(); // "1"
// Rows of work kind `index` (1-based): "edras LIKE '3-%'".
QString kind(int index, const QString &column = QStringLiteral("edras"));
// Rows below a sub-kind number: "edras LIKE '3-2-%'".
QString below(const QString &number, const QString &column = QStringLiteral("edras"));
// Rate-number prefix search: "edras LIKE '3-2%'".
QString numberPrefix(const QString &typed, const QString &column = QStringLiteral("edras"));
// Word filter on the name: the name contains the typed text in any letter
// case, "е" and "ё" alike (WordMatch); "%" and "_" are plain characters.
QString word(const QString &typed, const QString &column = QStringLiteral("nameras"));

// The LIKE pattern text with "%", "_" and "\" escaped by "\".
QString likeEscaped(const QString &text);

} // namespace CatalogueFilter
} // namespace ruvo
