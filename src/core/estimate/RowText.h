#pragma once

#include <QString>

namespace ruvo {

// The texts by which a row of the estimate says what it is. Renumbering
// writes them; every reader tests them here. The tests differ on purpose,
// each by the one thing its caller looks at, so keep them apart.
namespace RowText {

// Written by renumbering, each followed by a number.
inline const QString sectionWord = QStringLiteral("РАЗДЕЛ");
inline const QString sectionLabel = QStringLiteral("РАЗДЕЛ ");
inline const QString subsectionLabel = QStringLiteral("§ ");
inline const QString sectionTotalLabel = QStringLiteral("Итого по разделу ");
inline const QString subsectionTotalLabel = QStringLiteral("Итого по § ");
// What the total button puts in before renumbering says which total it is.
inline const QString totalWord = QStringLiteral("Итого");
inline constexpr QChar subsectionSign = u'§';
// Subsection headings and totals are pushed right by this many blanks.
inline constexpr int subsectionIndent = 8;

// Renumbering and the row kind: only a name that opens with the word is a
// section heading to number; "См. РАЗДЕЛ 2" is left alone.
bool startsWithSectionWord(const QString &name);
// Editing and brigade prices keep to the word anywhere, even in a position.
bool hasSectionWord(const QString &name);
// Counts and colours: the word with its blank, anywhere.
bool hasSectionLabel(const QString &name);
// The sign anywhere; how every reader but the colours tells a subsection.
bool hasSubsectionSign(const QString &name);
// Colours and the total button want the sign as written before a number.
bool hasSubsectionLabel(const QString &name);
// Renumbering and the row kind take "итого" in any case for a total.
bool hasTotalWordAnyCase(const QString &name);
// Sums and editing take only "Итого" as written for a total.
bool hasTotalWord(const QString &name);
// Brigade prices skip "итого по" in any case, and nothing shorter.
bool hasTotalPhraseAnyCase(const QString &name);
// Counts and sums: the section total's words, number or not.
bool hasSectionTotalText(const QString &name);
// Colours and the total button: the section total's words before a number.
bool hasSectionTotalLabel(const QString &name);
// Counts and sums: the subsection total's words.
bool hasSubsectionTotalText(const QString &name);

} // namespace RowText
} // namespace ruvo
