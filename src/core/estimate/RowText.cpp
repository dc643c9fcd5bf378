#include "core/estimate/RowText.h"

#include <QStringMatcher>

namespace ruvo::RowText {

namespace {

// A label as it stands when no number follows it.
QStringView withoutBlank(const QString &label)
{
    return QStringView(label).chopped(1);
}

} // namespace

bool startsWithSectionWord(const QString &name)
{
    return name.startsWith(sectionWord);
}

bool hasSectionWord(const QString &name)
{
    return name.contains(sectionWord);
}

bool hasSectionLabel(const QString &name)
{
    return name.contains(sectionLabel);
}

bool hasSubsectionSign(const QString &name)
{
    return name.contains(subsectionSign);
}

bool hasSubsectionLabel(const QString &name)
{
    return name.contains(subsectionLabel);
}

// Both run over every row at each recalculation; a matcher is built once.
bool hasTotalWordAnyCase(const QString &name)
{
    static const QStringMatcher word(totalWord, Qt::CaseInsensitive);
    return word.indexIn(name) >= 0;
}

bool hasTotalWord(const QString &name)
{
    static const QStringMatcher word(totalWord);
    return word.indexIn(name) >= 0;
}

bool hasTotalPhraseAnyCase(const QString &name)
{
    // A caseless search finds what lowering finds for these letters, without
    // a lowered copy of every name.
    static const QStringMatcher phrase(u"итого по", Qt::CaseInsensitive);
    return phrase.indexIn(name) >= 0;
}

bool hasSectionTotalText(const QString &name)
{
    return name.contains(withoutBlank(sectionTotalLabel));
}

bool hasSectionTotalLabel(const QString &name)
{
    return name.contains(sectionTotalLabel);
}

bool hasSubsectionTotalText(const QString &name)
{
    return name.contains(withoutBlank(subsectionTotalLabel));
}

} // namespace ruvo::RowText
