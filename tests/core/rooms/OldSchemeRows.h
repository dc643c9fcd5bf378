#pragma once

// Scheme rows as an older installation wrote them, put into a file with
// plain statements, so that files the editor itself would never make (two
// schemes of one name) can be read back.

#include "core/data/SqliteDatabase.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ruvo::test {

// A room of four walls of `length` each, or of the four lengths given, with
// `height` on wall 1 only; no door or window is open.
struct OldScheme
{
    QString name;
    QStringList lengths; // four texts as stored: "4", "2,50"
    QString height;
};

inline QString oldSchemeValues(const QStringList &cells)
{
    QStringList quotedCells;
    for (const QString &c : cells)
        quotedCells << QLatin1Char('\'')
                + QString(c).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    return QStringLiteral(
               "INSERT INTO shema (number, name, stena, type, width, height, otkos, sill, "
               "bblock) VALUES (")
        + quotedCells.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The table and its rows in `db`, in the order the older program wrote them.
inline void writeOldSchemes(SqliteDatabase &db, const QList<OldScheme> &schemes)
{
    db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS shema (number TEXT, name TEXT, stena TEXT, "
                       "type TEXT, width TEXT, height TEXT, otkos TEXT, sill TEXT, bblock TEXT)"));
    db.exec(
        oldSchemeValues({"", "", "count", "", QString::number(schemes.size()), "", "", "", ""}));
    for (int i = 0; i < schemes.size(); ++i) {
        const OldScheme &s = schemes.at(i);
        const QString n = QString::number(i + 1);
        db.exec(oldSchemeValues({n, s.name, "4", "countL", "", "", "", "", ""}));
        for (int k = 1; k <= 4; ++k) {
            const QString wall = QStringLiteral("Стена L%1").arg(k);
            db.exec(oldSchemeValues({n, s.name, wall, QStringLiteral("L%1").arg(k),
                                     s.lengths.value(k - 1),
                                     k == 1 ? s.height : QStringLiteral("0"), "", "", ""}));
            db.exec(oldSchemeValues({n, s.name, wall, "D1", "0", "0", "", "", ""}));
            db.exec(oldSchemeValues({n, s.name, wall, "W1", "0", "0", "-1", "-1", ""}));
        }
        for (const char *key : {"SPola", "SSten", "PmPotolok", "PmPola", "Otkos", "SOkon", "SGKL"})
            db.exec(oldSchemeValues(
                {n, s.name, "correct", "+", "0", QString::fromLatin1(key), "", "", ""}));
    }
}

// Two rooms both named «Кухня»: 4 x 3 x 4 x 3 by 2,70 (wall area 37,8, floor
// 12) and 2,50 on every side by 2 (wall area 20, floor 6,25).
inline QList<OldScheme> twoKitchens()
{
    return {{QStringLiteral("Кухня"), {"4", "3", "4", "3"}, QStringLiteral("2,70")},
            {QStringLiteral("Кухня"), {"2,50", "2,50", "2,50", "2,50"}, QStringLiteral("2")}};
}

// A scheme file holding `schemes`.
inline void writeOldSchemeFile(const QString &path, const QList<OldScheme> &schemes)
{
    SqliteDatabase db;
    db.open(path);
    writeOldSchemes(db, schemes);
}

// An estimate file without positions that carries `schemes`.
inline void writeOldEstimateFile(const QString &path, const QList<OldScheme> &schemes)
{
    SqliteDatabase db;
    db.open(path);
    db.exec(
        QStringLiteral("CREATE TABLE parametrs (_id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, "
                       "value TEXT, note TEXT)"));
    db.exec(
        QStringLiteral("CREATE TABLE smeta (_id INTEGER PRIMARY KEY AUTOINCREMENT, numpos TEXT, "
                       "edras TEXT, nameras TEXT, edizm TEXT, kolvo TEXT, price TEXT, summa TEXT, "
                       "idRas TEXT, NamePrice TEXT, KoefBrig TEXT)"));
    db.exec(
        QStringLiteral("INSERT INTO parametrs (name, value) VALUES ('DateEdit', '05.03.2018')"));
    writeOldSchemes(db, schemes);
}

} // namespace ruvo::test
