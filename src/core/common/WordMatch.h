#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace ruvo {

// The one rule by which a typed word finds names: letter case does not
// matter (Cyrillic included) and "ё" is read as "е". The local catalogues,
// the materials lists, the search windows and the remote catalogue all match
// this way.
namespace WordMatch {

// The text in the form names are compared in.
QString folded(const QString &text);
// Whether `text` contains `word` under the rule; an empty word is found
// everywhere.
bool contains(const QString &text, const QString &word);

// The same fold on UTF-8 bytes, appended to `out`; invalid bytes are copied
// as they are. The SQLite function below runs on this, once per row.
void appendFoldedUtf8(std::string_view utf8, std::string &out);

// Name of the SQL function `word_match(text, word)` that every local
// connection has: 1 when `text` contains `word` under the rule, else 0.
inline constexpr const char *kSqlFunction = "word_match";

} // namespace WordMatch
} // namespace ruvo
