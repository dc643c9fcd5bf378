#pragma once

#include "core/common/NumberText.h"
#include "core/output/ExportDocument.h"

#include <cmath>

namespace ruvo::test {

inline qint64 kopecks(double v)
{
    return std::llround(roundHalfAway(v, 2) * 100);
}

inline EstimateRow gridRow(const QString &number, const QString &name, const QString &unit,
                           const QString &quantity, const QString &price)
{
    EstimateRow r;
    r.cell(colNumRasDoc) = number;
    r.cell(colNameRabDoc) = name;
    r.cell(colEdIzmDoc) = unit;
    r.cell(colKolvoDoc) = quantity;
    r.cell(colPriceDoc) = price;
    if (!quantity.isEmpty() && !price.isEmpty())
        r.cell(colSumDoc) = formatFixed(parseNumber(quantity) * parseNumber(price), 0);
    return r;
}

inline EstimateRow nameRow(const QString &name, const QString &sum = {})
{
    EstimateRow r;
    r.cell(colNameRabDoc) = name;
    r.cell(colSumDoc) = sum;
    return r;
}

inline KoefRow koef(const QString &type, const QString &action, const QString &title,
                    const QString &value, bool percent, const QString &radio = QStringLiteral("0"))
{
    return {QStringLiteral("-1"),
            title,
            value,
            type,
            action,
            percent ? QStringLiteral("proc") : QStringLiteral("num"),
            radio};
}

inline ExportMaterial material(const QString &name, const QString &quantity, const QString &price,
                               bool customers = false)
{
    static int id = 0;
    return {
        QString::number(++id), name, QStringLiteral("шт"), quantity, price, QString(), customers};
}

// Two sections, one of them with a subsection, and a fractional product that
// the grid rounds.
inline QList<EstimateRow> sampleRows()
{
    return {nameRow(QStringLiteral("РАЗДЕЛ 1. Демонтаж")),
            gridRow(QStringLiteral("1-1"), QStringLiteral("Демонтаж плинтуса"), QStringLiteral("м"),
                    QStringLiteral("42"), QStringLiteral("35")),
            nameRow(QStringLiteral("        § 1.1. Стены")),
            gridRow(QStringLiteral("1-2"), QStringLiteral("Снятие обоев"), QStringLiteral("м2"),
                    QStringLiteral("12,5"), QStringLiteral("33")),
            gridRow(QStringLiteral("1-3"), QStringLiteral("Демонтаж штукатурки"),
                    QStringLiteral("м2"), QStringLiteral("8,37"), QStringLiteral("210,5")),
            nameRow(QStringLiteral("        Итого по § 1.1")),
            nameRow(QStringLiteral("Итого по разделу 1")),
            nameRow(QStringLiteral("РАЗДЕЛ 2. Отделка")),
            gridRow(QStringLiteral("2-1"),
                    QStringLiteral("Шпатлёвка стен под окраску в два слоя с шлифовкой и "
                                   "обеспыливанием поверхности"),
                    QStringLiteral("м2"), QStringLiteral("64"), QStringLiteral("390")),
            gridRow(QStringLiteral("2-2"), QStringLiteral("Окраска стен"), QStringLiteral("м2"),
                    QStringLiteral("64"), QStringLiteral("245")),
            nameRow(QStringLiteral("Итого по разделу 2"))};
}

inline ExportDocument sampleDocument()
{
    ExportDocument d;
    d.number = QStringLiteral("17");
    d.date = QDate(2019, 7, 7);
    d.customer = QStringLiteral("Иванов Пётр Сергеевич, Москва");
    d.customerPhone = QStringLiteral("+7 900 123-45-67");
    d.object = QStringLiteral("Квартира, ул. Лесная, д. 5, кв. 12");
    d.contractor = QStringLiteral("ИП Сидоров А. В.");
    d.nameOfWorks = QStringLiteral("Ремонт комнаты");
    d.rows = sampleRows();
    return d;
}

} // namespace ruvo::test
