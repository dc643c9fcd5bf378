#pragma once

#include "core/settings/SettingsKeys.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace ruvo {

class IniFile;

// The seven words of the templates that users may change (window
// "Редактирование. Замена нименований в шаблонах"), kept in section "View".
struct HeadingTexts
{
    QString estimateTitle = settings::estimateTitle.fallback();
    QString estimateSubtitle = settings::estimateSubtitle.fallback();
    QString actTitle = settings::actTitle.fallback();
    QString actSubtitle = settings::actSubtitle.fallback();
    QString localTitle = settings::localTitle.fallback();
    QString localSubtitle = settings::localSubtitle.fallback();
    QString contractorHeading = settings::contractorHeading.fallback();

    bool operator==(const HeadingTexts &other) const = default;

    static HeadingTexts read(IniFile &ini);
    // "Ок" of the window: the seven keys in the order of the window.
    void store(IniFile &ini) const;
};

namespace TemplateSelector {

// The entries of ComboBoxShablon after the headings window closes: the own
// template, the commercial offer and the local estimate title in sentence case.
QStringList names(const HeadingTexts &texts);

// The third template name: the local estimate heading in sentence case.
QString localTemplateName(const QString &localTitle);

} // namespace TemplateSelector

// The document number prefix built from the date while the date toggle is
// pressed: 07.07.2019 gives "070719".
QString datePrefix(const QDate &date);

} // namespace ruvo
