/*
 * Reads and stores the seven template headings a user may rename, in section order, and derives
 * the template selector's entries and the date-based number prefix from them.
 */
#include "core/output/HeadingTexts.h"

#include "core/common/DateText.h"
#include "core/common/TextUtil.h"
#include "core/settings/IniFile.h"

namespace ruvo {

HeadingTexts HeadingTexts::read(IniFile &ini)
{
    // The brace list fills the struct fields by declaration order, so this order must match the
    // member order in HeadingTexts.
    return {settings::estimateTitle.read(ini),    settings::estimateSubtitle.read(ini),
            settings::actTitle.read(ini),         settings::actSubtitle.read(ini),
            settings::localTitle.read(ini),       settings::localSubtitle.read(ini),
            settings::contractorHeading.read(ini)};
}

void HeadingTexts::store(IniFile &ini) const
{
    settings::estimateTitle.write(ini, estimateTitle);
    settings::estimateSubtitle.write(ini, estimateSubtitle);
    settings::actTitle.write(ini, actTitle);
    settings::actSubtitle.write(ini, actSubtitle);
    settings::localTitle.write(ini, localTitle);
    settings::localSubtitle.write(ini, localSubtitle);
    settings::contractorHeading.write(ini, contractorHeading);
}

QStringList TemplateSelector::names(const HeadingTexts &texts)
{
    // The order matches the template combo box: own template, offer, then the local estimate.
    return {QStringLiteral("Руво"), QStringLiteral("Коммерческое предложение"),
            localTemplateName(texts.localTitle)};
}

QString TemplateSelector::localTemplateName(const QString &localTitle)
{
    return sentenceCase(localTitle);
}

QString datePrefix(const QDate &date)
{
    if (!date.isValid())
        return {};
    // An eight-digit day-month-year string loses its fifth and sixth digits, the century, leaving
    // six; an invalid date gives an empty prefix.
    QString digits = shortDate(date);
    digits.remove(QLatin1Char('.'));
    // The century digits of a four-digit year.
    if (digits.size() >= 6)
        digits.remove(4, 2);
    return digits;
}

} // namespace ruvo
