#pragma once

#include "core/coefficients/Coefficient.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ruvo {

class SqliteDatabase;

// What the "Пользователь" tab of "Добавить коэффициент" holds.
struct UserCoefficient
{
    QString name;
    Coefficient::Form form = Coefficient::Form::Factor; // "Число" or "Процент"
    QString value = QStringLiteral("1,1");
    Coefficient::Direction direction = Coefficient::Direction::Increase; // "Удорожание", "Скидка"
    Coefficient::Target target = Coefficient::Target::Works; // "Работа", "Всего", "Материалы"

    bool operator==(const UserCoefficient &other) const = default;

    // The form as it is shown: empty name, 1,1, number, increase, works.
    static UserCoefficient initial() { return {}; }
    // The name rules while it is typed: words in the name pick the options
    // ("скидк", "удорожани", "материал", "ндс", "накладные расходы").
    UserCoefficient validatedName() const;
    // "Процент" chosen: ", %" appended, value 10; "Число": the sign removed,
    // value 1,1.
    UserCoefficient withForm(Coefficient::Form form) const;
    // Leaving the name field: the suffix rule of the mode in force.
    UserCoefficient withSuffixRule() const;
};

// The coefficient set of one database (the working copy or the people
// database's default set). Every change is one statement or one
// transaction, so a failure leaves the set as it was.
namespace CoefficientSet {

// In table order.
QList<Coefficient> readAll(SqliteDatabase &db);
// The serial number N of a new row: one more than the highest in use, 1 for
// an empty set. Never reused while the row that had it exists.
int nextSerial(SqliteDatabase &db);

// The default set of eight rows, serial numbers 1 to 8.
QList<Coefficient> defaultEntries();
// The titles offered on the "Готовый" tab, in the default set's order.
QStringList readyTitles();

// Adds a row at the end; returns the warning to show, empty when added.
// A title naming "НДС" becomes the VAT row when the set has none, so that the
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
void setTarget(SqliteDatabase &db, const QString &comboBox, Coefficient::Target target);
void setComment(SqliteDatabase &db, const QString &editComment, const QString &comment);
// The panel's VAT radio buttons: the mode of the VAT row only. False when the
// set has no VAT row.
bool setVatMode(SqliteDatabase &db, Coefficient::VatMode mode);
// The main window's VAT mode switch: the mode and the switch's check state,
// written into the VAT row. False when the set has no VAT row.
bool writeVatSwitch(SqliteDatabase &db, Coefficient::VatMode mode, bool checked);

// Replaces the set of `to` by the rows of `from`, columns matched by name.
void copySet(SqliteDatabase &from, SqliteDatabase &to);

} // namespace CoefficientSet
} // namespace ruvo
