/*
 * Test fixtures for the export tests: a money comparison helper, a material builder, grid rows and
 * a filled-in document. sampleRows gives two sections, the first with a subsection, and
 * sampleDocument sets those rows under fixed header fields. hugeRows gives two rows whose sums
 * overflow only when added together.
 */
#pragma once

#include "core/common/NumberText.h"
#include "core/estimate/EstimateTestRows.h"
#include "core/output/ExportDocument.h"

#include <cmath>

namespace ruvo::test {

// Rounds to two places with roundHalfAway, then scales by 100 and rounds to a whole number, so
// money compares as integer hundredths rather than as raw doubles; e.g. 12,5 × 33 = 412.5 gives
// 41250.
inline qint64 kopecks(double v)
{
    return std::llround(roundHalfAway(v, 2) * 100);
}

// The unit is always "шт" and the field after the price is always empty; only customers varies
// between calls.
inline ExportMaterial material(const QString &name, const QString &quantity, const QString &price,
                               bool customers = false)
{
    // The name stands for the key: unique within a test's list.
    return {name, name, QStringLiteral("шт"), quantity, price, QString(), customers};
}

// Two sections, one of them with a subsection, and a fractional product that
// the grid rounds.
inline QList<EstimateRow> sampleRows()
{
    // Quantities and prices use a decimal comma; 8,37 × 210,5 = 1761.885 is the fractional
    // product, with a third decimal place.
    return {sectionHeading(1, QStringLiteral("Демонтаж")),
            pricedPosition(QStringLiteral("1-1"), QStringLiteral("Демонтаж плинтуса"),
                           QStringLiteral("м"), QStringLiteral("42"), QStringLiteral("35")),
            subsectionHeading(QStringLiteral("1.1"), QStringLiteral("Стены")),
            pricedPosition(QStringLiteral("1-2"), QStringLiteral("Снятие обоев"),
                           QStringLiteral("м2"), QStringLiteral("12,5"), QStringLiteral("33")),
            pricedPosition(QStringLiteral("1-3"), QStringLiteral("Демонтаж штукатурки"),
                           QStringLiteral("м2"), QStringLiteral("8,37"), QStringLiteral("210,5")),
            subsectionTotal(QStringLiteral("1.1")),
            sectionTotal(1),
            sectionHeading(2, QStringLiteral("Отделка")),
            pricedPosition(QStringLiteral("2-1"),
                           QStringLiteral("Шпатлёвка стен под окраску в два слоя с шлифовкой и "
                                          "обеспыливанием поверхности"),
                           QStringLiteral("м2"), QStringLiteral("64"), QStringLiteral("390")),
            pricedPosition(QStringLiteral("2-2"), QStringLiteral("Окраска стен"),
                           QStringLiteral("м2"), QStringLiteral("64"), QStringLiteral("245")),
            sectionTotal(2)};
}

// Two positions whose sums each fit a number and together do not.
inline QList<EstimateRow> hugeRows()
{
    QList<EstimateRow> rows;
    // Both rows are identical apart from the rate code.
    for (const char *rate : {"1-1", "1-2"}) {
        EstimateRow row
            = pricedPosition(QString::fromLatin1(rate), QStringLiteral("Стяжка"),
                             QStringLiteral("м2"), QStringLiteral("1e308"), QStringLiteral("1"));
        // The sum cell is set outright to 1e308 for each row; two of them make 2e308, which is
        // past the largest double (about 1.8e308).
        row.cell(colSumDoc) = QStringLiteral("1e308");
        rows << row;
    }
    return rows;
}

inline ExportDocument sampleDocument()
{
    // The number and date feed the document's heading.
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
