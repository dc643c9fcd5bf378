#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace ruvo {

struct StartupSettings;
class IniFile;

// The seven words of the templates that users may change (window
// "Редактирование. Замена нименований в шаблонах"), kept in section "View".
struct HeadingTexts
{
    QString editSmetaName = QStringLiteral("СМЕТА");
    QString editSmeta = QStringLiteral("На строительно-монтажные работы");
    QString editAktName = QStringLiteral("АКТ");
    QString editAkt = QStringLiteral("Выполненных монтажно-строительных работ");
    QString editLocal = QStringLiteral("ЛОКАЛЬНЫЙ РЕСУРСНЫЙ СМЕТНЫЙ РАСЧЕТ");
    QString editAfterLocal = QStringLiteral("(ЛОКАЛЬНАЯ РЕСУРСНАЯ СМЕТА)");
    QString editPodryad = QStringLiteral("Подрядчик");

    bool operator==(const HeadingTexts &other) const = default;

    static HeadingTexts fromSettings(const StartupSettings &settings);
    // Puts the texts back into the settings the program runs with.
    void applyTo(StartupSettings &settings) const;
    // "Ок" of the window: the seven keys in the order of the window.
    void store(IniFile &ini) const;

    // The settings keys, in storing order.
    static QStringList keys();
    QStringList values() const;
};

namespace TemplateSelector {

// The entries of ComboBoxShablon after the headings window closes: the own
// template, the commercial offer and the local estimate title in sentence case.
QStringList names(const HeadingTexts &texts);

} // namespace TemplateSelector

// The document number prefix built from the date while the date toggle is
// pressed: 07.07.2019 gives "070719".
QString datePrefix(const QDate &date);

} // namespace ruvo
