#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ruvo {

class SqliteDatabase;

// One row of a coefficient set (table "Koef") with every column, as stored.
struct KoefEntry
{
    QString rows; // position in the panel, 0 first; the key of updates
    QString checked = QStringLiteral("0"); // "-1" switched on
    QString title;
    QString value;
    QString type = QStringLiteral("0"); // "0" works, "1" total, "2" materials
    QString actionn = QStringLiteral("inc"); // "inc" or "dec"
    QString radio; // VAT row: "0" added on top, "1" included
    QString checkBox; // control names: the word and the serial number N
    QString spinBox;
    QString comboBox;
    QString editComment; // "Edit"N, or "RadioButton" for the VAT row
    QString cornerButton;
    QString comment;
    QString numOrProc = QStringLiteral("num"); // "num" factor, "proc" percentage

    bool isVatRow() const { return editComment == vatEditComment(); }
    bool isChecked() const { return checked == QStringLiteral("-1"); }
    int serial() const; // N, from the check box name; 0 when it has none
    bool operator==(const KoefEntry &other) const = default;

    static QString vatEditComment() { return QStringLiteral("RadioButton"); }
};

// What the "Пользователь" tab of "Добавить коэффициент" holds.
struct UserCoefficient
{
    QString name;
    bool percent = false; // "Процент" (else "Число")
    QString value = QStringLiteral("1,1");
    bool discount = false; // "Скидка" (else "Удорожание")
    int type = 0; // "Работа", "Всего", "Материалы"

    bool operator==(const UserCoefficient &other) const = default;

    // The form as it is shown: empty name, 1,1, number, increase, works.
    static UserCoefficient initial() { return {}; }
    // The name rules while it is typed: words in the name pick the options
    // ("скидк", "удорожани", "материал", "ндс", "накладные расходы").
    UserCoefficient validatedName() const;
    // "Процент" chosen: ", %" appended, value 10; "Число": the sign removed,
    // value 1,1.
    UserCoefficient withPercent(bool percent) const;
    // Leaving the name field: the suffix rule of the mode in force.
    UserCoefficient withSuffixRule() const;
};

// The coefficient set of one database (the working copy or the people
// database's default set). Every change is one statement or one
// transaction, so a failure leaves the set as it was.
namespace CoefficientSet {

// In table order.
QList<KoefEntry> readAll(SqliteDatabase &db);
// The serial number N of a new row: one more than the highest in use, 1 for
// an empty set. Never reused while the row that had it exists.
int nextSerial(SqliteDatabase &db);

// The default set of eight rows, serial numbers 1 to 8.
QList<KoefEntry> defaultEntries();
// The titles offered on the "Готовый" tab, in the default set's order.
QStringList readyTitles();

// Adds a row at the end; returns the warning to show, empty when added.
// A title with "ндс" becomes the VAT row when the set has none, so that the
// VAT mode switch acts on it.
QString addUser(SqliteDatabase &db, const UserCoefficient &koef);
QString addReady(SqliteDatabase &db, const QString &title);
QString duplicateWarning();
QString emptyNameWarning();

// "Восстановить набор готовых коэффициентов" and "Удалить все коэффициенты".
void restoreDefault(SqliteDatabase &db);
void deleteAll(SqliteDatabase &db);
// Deletes the row of a panel delete button and renumbers "rows" 0..n-1 in
// table order. Returns false when no row has that button.
bool deleteRow(SqliteDatabase &db, const QString &cornerButton);

// Write-through of one panel control, found by its name.
void setChecked(SqliteDatabase &db, const QString &checkBox, bool checked);
void setValue(SqliteDatabase &db, const QString &spinBox, const QString &value);
void setType(SqliteDatabase &db, const QString &comboBox, int type);
void setComment(SqliteDatabase &db, const QString &editComment, const QString &comment);
// The panel's VAT radio buttons: the mode of the VAT row only. False when the
// set has no VAT row.
bool setVatRadio(SqliteDatabase &db, bool included);

// Replaces the set of `to` by the rows of `from`, columns matched by name.
void copySet(SqliteDatabase &from, SqliteDatabase &to);

} // namespace CoefficientSet
} // namespace ruvo
