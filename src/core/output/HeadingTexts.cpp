#include "core/output/HeadingTexts.h"

#include "core/app/AppSettings.h"
#include "core/common/DateText.h"
#include "core/data/IniFile.h"

namespace ruvo {

HeadingTexts HeadingTexts::fromSettings(const StartupSettings &s)
{
    return {s.editSmetaName, s.editSmeta,      s.editAktName, s.editAkt,
            s.editLocal,     s.editAfterLocal, s.editPodryad};
}

void HeadingTexts::applyTo(StartupSettings &s) const
{
    s.editSmetaName = editSmetaName;
    s.editSmeta = editSmeta;
    s.editAktName = editAktName;
    s.editAkt = editAkt;
    s.editLocal = editLocal;
    s.editAfterLocal = editAfterLocal;
    s.editPodryad = editPodryad;
}

QStringList HeadingTexts::keys()
{
    return {QStringLiteral("EditSmetaName"), QStringLiteral("EditSmeta"),
            QStringLiteral("EditAktName"),   QStringLiteral("EditAkt"),
            QStringLiteral("EditLocal"),     QStringLiteral("EditAfterLocal"),
            QStringLiteral("EditPodryad")};
}

QStringList HeadingTexts::values() const
{
    return {editSmetaName, editSmeta, editAktName, editAkt, editLocal, editAfterLocal, editPodryad};
}

void HeadingTexts::store(IniFile &ini) const
{
    const QStringList k = keys();
    const QStringList v = values();
    for (qsizetype i = 0; i < k.size(); ++i)
        ini.writeString(QStringLiteral("View"), k.at(i), v.at(i));
}

QStringList TemplateSelector::names(const HeadingTexts &texts)
{
    return {QStringLiteral("Руво"), QStringLiteral("Коммерческое предложение"),
            AppSettings::localTemplateName(texts.editLocal)};
}

QString datePrefix(const QDate &date)
{
    if (!date.isValid())
        return {};
    QString digits = shortDate(date);
    digits.remove(QLatin1Char('.'));
    // The century digits of a four-digit year.
    if (digits.size() >= 6)
        digits.remove(4, 2);
    return digits;
}

} // namespace ruvo
