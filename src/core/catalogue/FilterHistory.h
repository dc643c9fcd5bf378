#pragma once

#include <QString>
#include <QStringList>

namespace ruvo {

// The word-filter history ("Sp/filter works.txt", "Sp/filter mat.txt"): at
// most five entries, the newest last, one per line, UTF-8.
namespace FilterHistory {

constexpr int kMaxEntries = 5;

// The entries of the file; empty when it is missing.
QStringList load(const QString &path);
// Adds an applied text: nothing when it is already there; otherwise the oldest
// goes when the list holds more than four. True when the list changed.
bool add(QStringList &entries, const QString &text);
// Writes the list through a temporary file renamed over the old one. False
// (the old file intact) when it could not be written.
bool save(const QString &path, const QStringList &entries);

} // namespace FilterHistory
} // namespace ruvo
