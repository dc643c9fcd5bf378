#pragma once

#include <QList>
#include <QString>

namespace ruvo {

class SqliteDatabase;

// One row of a document's coefficient set (table "Koef"), with the fields the
// totals read. Every value is text, as stored.
struct KoefRow
{
    QString checked; // "-1" when switched on
    QString title;
    QString value; // decimal text
    QString type; // "0" works, "1" total, "2" materials
    QString actionn; // "inc" or "dec"
    QString numOrProc; // "proc" for a percentage, anything else a factor
    QString radio; // VAT row: "0" added on top, "1" included

    bool isApplied() const { return checked == QStringLiteral("-1"); }
    bool isPercent() const { return numOrProc == QStringLiteral("proc"); }
    bool isVat() const { return title.contains(u"ндс", Qt::CaseInsensitive); }
    bool isOverheads() const { return title.contains(u"накладные расходы", Qt::CaseInsensitive); }

    // The set in table order.
    static QList<KoefRow> readAll(SqliteDatabase &db);
    // The VAT mode switch: writes the mode ("0" added on top, "1" included)
    // and the switch's check state into the VAT row, found by its
    // EditComment "RadioButton". False when the set has no such row.
    static bool writeVatMode(SqliteDatabase &db, bool included, bool checked);
};

} // namespace ruvo
