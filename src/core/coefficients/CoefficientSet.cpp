/*
 * Reads and edits the coefficient set kept in the koef table of a SqliteDatabase. Rows are read
 * into Coefficient through fromStored and written as INSERT statements built from storedTexts.
 * Each row's panel controls carry a serial number N that named() stamps on, and the write-through
 * setters find a row by one of those control names. A new row goes at position rowCount and gets
 * serial nextSerial; deleting a row renumbers the positions. UserCoefficient turns words typed
 * into the add dialog's name into option choices.
 */
#include "core/coefficients/CoefficientSet.h"

#include "core/coefficients/VatRate.h"
#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"

#include <algorithm>

namespace ruvo {

namespace {

// The values follow storedTexts order, which is columnNames order, so each value lines up with its
// column; every value passes through quoted.
QString insertStatement(const Coefficient &e)
{
    QStringList values;
    for (const QString &v : e.storedTexts())
        values << quoted(v);
    return QStringLiteral("INSERT INTO Koef (")
        + Coefficient::columnNames().join(QStringLiteral(", ")) + QStringLiteral(") values(")
        + values.join(QLatin1Char(',')) + QStringLiteral(");");
}

// With serial 3 the row gets CheckBox3, SpinBox3, ComboBox3, CornerButton3 and Edit3. The VAT row
// keeps "RadioButton" so that hasVatRow and setVatMode still find it.
Coefficient named(Coefficient e, int position, int serial)
{
    const QString n = QString::number(serial);
    e.position = position;
    e.checkBox = QStringLiteral("CheckBox") + n;
    e.spinBox = QStringLiteral("SpinBox") + n;
    e.comboBox = QStringLiteral("ComboBox") + n;
    e.cornerButton = QStringLiteral("CornerButton") + n;
    if (!e.isVatRow())
        e.editComment = QStringLiteral("Edit") + n;
    return e;
}

using Target = Coefficient::Target;
using Direction = Coefficient::Direction;
using Form = Coefficient::Form;

// The vat flag marks the row as the VAT row by its editComment. Position and control names are
// left for named().
Coefficient ready(const char16_t *title, const QString &value, Target target, Direction direction,
                  Form form, bool vat = false)
{
    Coefficient e;
    e.title = QString::fromUtf16(title);
    e.value = value;
    e.target = target;
    e.direction = direction;
    e.form = form;
    if (vat) {
        e.vatMode = Coefficient::VatMode::Included;
        e.editComment = Coefficient::vatEditComment();
    }
    return e;
}

// Built on each call: the VAT rate is the one in force when the set is made.
QList<Coefficient> readyEntries()
{
    using enum Coefficient::Target;
    using enum Coefficient::Direction;
    using enum Coefficient::Form;
    // Read on each call, so the ready VAT row carries the rate in force today.
    const QString vat = QString::number(VatRate::defaultPercent());
    return {
        ready(u"Коэффициент удорожания", QStringLiteral("1"), Works, Increase, Factor),
        ready(u"Стеснённые условия", QStringLiteral("1"), Works, Increase, Factor),
        ready(u"Удалённость объекта", QStringLiteral("1"), Works, Increase, Factor),
        ready(u"Сроки", QStringLiteral("1"), Works, Increase, Factor),
        ready(u"Скидка на работы, %", QStringLiteral("10"), Works, Discount, Percent),
        ready(u"Скидка на материалы, %", QStringLiteral("10"), Materials, Discount, Percent),
        ready(u"Накладные расходы, %", QStringLiteral("14"), Total, Increase, Percent),
        ready(u"НДС, %", vat, Total, Increase, Percent, true),
    };
}

bool titleExists(SqliteDatabase &db, const QString &title)
{
    return !db.query(QStringLiteral("SELECT * FROM koef WHERE title=") + quoted(title)).isEmpty();
}

bool hasVatRow(SqliteDatabase &db)
{
    return !db.query(QStringLiteral("SELECT * FROM koef WHERE EditComment=")
                     + quoted(Coefficient::vatEditComment()))
                .isEmpty();
}

// Used as the new row's position, so positions 0..n-1 stay gapless when they already are.
int rowCount(SqliteDatabase &db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM koef")).toInt();
}

// Column and key names are spliced in unquoted through arg and only the values pass through
// quoted, so callers pass fixed column names.
void update(SqliteDatabase &db, const char *column, const QString &value, const char *keyColumn,
            const QString &key)
{
    db.exec(QStringLiteral("UPDATE koef SET %1=").arg(QLatin1String(column)) + quoted(value)
            + QStringLiteral(" WHERE %1=").arg(QLatin1String(keyColumn)) + quoted(key));
}

// ", %" is removed before " %" and "%", so "Скидка, %" becomes "Скидка" rather than "Скидка,".
QString withoutPercent(QString name)
{
    name.remove(QStringLiteral(", %"));
    name.remove(QStringLiteral(" %"));
    name.remove(QLatin1Char('%'));
    return name;
}

QString withPercentSign(const QString &name)
{
    // An empty name stays empty, so addUser still shows emptyNameWarning. A name that already
    // holds '%' is left unchanged.
    if (name.isEmpty() || name.contains(QLatin1Char('%')))
        return name;
    return name + QStringLiteral(", %");
}

} // namespace

// The rules run in order, so a later match wins; a name with both "скидк" and "удорожани" ends up
// Increase. A VAT or overheads name overrides them all. For example, "НДС" becomes "НДС, %" with
// Total, Percent, Increase and today's rate.
UserCoefficient UserCoefficient::validatedName() const
{
    UserCoefficient k = *this;
    const QString low = lowerText(name);
    if (low.contains(u"скидк"))
        k.direction = Direction::Discount;
    if (low.contains(u"удорожани"))
        k.direction = Direction::Increase;
    if (low.contains(u"материал"))
        k.target = Target::Materials;
    const bool vat = Coefficient::namesVat(name);
    if (vat || low.contains(u"накладные расходы")) {
        k.target = Target::Total;
        k.form = Form::Percent;
        k.direction = Direction::Increase;
        k.value = vat ? QString::number(VatRate::defaultPercent()) : QStringLiteral("14");
        k.name = withPercentSign(name);
    }
    return k;
}

UserCoefficient UserCoefficient::withForm(Form form) const
{
    UserCoefficient k = *this;
    k.form = form;
    // Switching form resets the value to that form's starting value, 10 or "1,1", and then applies
    // the suffix rule.
    k.value = form == Form::Percent ? QStringLiteral("10") : QStringLiteral("1,1");
    return k.withSuffixRule();
}

UserCoefficient UserCoefficient::withSuffixRule() const
{
    UserCoefficient k = *this;
    k.name = form == Form::Percent ? withPercentSign(name) : withoutPercent(name);
    return k;
}

namespace CoefficientSet {

QList<Coefficient> readAll(SqliteDatabase &db)
{
    // Each value is fetched by column name, so the column order of the SELECT does not matter. The
    // list is reused across rows and cleared for each one.
    const QueryResult r = db.query(QStringLiteral("SELECT * FROM koef WHERE 1"));
    QList<Coefficient> list;
    list.reserve(r.size());
    QStringList texts;
    for (qsizetype i = 0; i < r.size(); ++i) {
        texts.clear();
        for (const QString &c : Coefficient::columnNames())
            texts << r.value(i, c);
        list.append(Coefficient::fromStored(texts));
    }
    return list;
}

int nextSerial(SqliteDatabase &db)
{
    // The highest in use rather than the last row's: a set edited by hand may
    // not be in serial order, and a reused name would update two rows.
    int top = 0;
    // Rows whose check box name yields no serial count as 0. Serials 1, 2 and 5 give 6; an empty
    // set gives 1.
    for (const Coefficient &e : readAll(db))
        top = std::max(top, e.serial());
    return top + 1;
}

QList<Coefficient> defaultEntries()
{
    QList<Coefficient> list;
    int i = 0;
    for (const Coefficient &e : readyEntries()) {
        // Position i and serial i + 1, so the first row is at 0 and named CheckBox1.
        list.append(named(e, i, i + 1));
        ++i;
    }
    return list;
}

QStringList readyTitles()
{
    QStringList titles;
    for (const Coefficient &e : readyEntries())
        titles << e.title;
    return titles;
}

QString duplicateWarning()
{
    return QStringLiteral("Коэффициент с таким именем уже существует");
}

QString emptyNameWarning()
{
    return QStringLiteral("Введите наименование коэффициента");
}

QString addUser(SqliteDatabase &db, const UserCoefficient &koef)
{
    // The empty and duplicate checks run on the trimmed title, and that same title is the one
    // stored.
    const QString title = trimLow(koef.name);
    if (title.isEmpty())
        return emptyNameWarning();
    if (titleExists(db, title))
        return duplicateWarning();
    Coefficient e;
    e.title = title;
    e.value = koef.value;
    e.target = koef.target;
    e.direction = koef.direction;
    e.form = koef.form;
    // A VAT title added while a VAT row exists becomes an ordinary row with its own Edit N name.
    if (Coefficient::namesVat(title) && !hasVatRow(db)) {
        e.editComment = Coefficient::vatEditComment();
        e.vatMode = Coefficient::VatMode::Included;
    }
    db.exec(insertStatement(named(e, rowCount(db), nextSerial(db))));
    return {};
}

QString addReady(SqliteDatabase &db, const QString &title)
{
    const QList<Coefficient> entries = readyEntries();
    // Only a title from the ready list is accepted; any other title returns emptyNameWarning.
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const Coefficient &e) { return e.title == title; });
    if (it == entries.end())
        return emptyNameWarning();
    if (titleExists(db, title))
        return duplicateWarning();
    Coefficient e = *it;
    if (e.isVatRow() && hasVatRow(db)) {
        // One VAT row per set: the switch of the main window acts on the first.
        e.editComment.clear();
    }
    db.exec(insertStatement(named(e, rowCount(db), nextSerial(db))));
    return {};
}

void restoreDefault(SqliteDatabase &db)
{
    // The delete and the eight inserts go to runBatch together, so the set is replaced in one
    // call.
    QStringList statements {QStringLiteral("DELETE FROM koef;")};
    for (const Coefficient &e : defaultEntries())
        statements << insertStatement(e);
    runBatch(db, statements, true);
}

void deleteAll(SqliteDatabase &db)
{
    runBatch(db, {QStringLiteral("DELETE FROM koef;")}, true);
}

bool deleteRow(SqliteDatabase &db, const QString &cornerButton)
{
    // A missing button returns false before any transaction is opened.
    const QueryResult r = db.query(QStringLiteral("SELECT rows FROM koef WHERE CornerButton=")
                                   + quoted(cornerButton));
    if (r.isEmpty())
        return false;
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM koef WHERE CornerButton=") + quoted(cornerButton));
    int i = 0;
    // Positions are rewritten in readAll order, keyed by CheckBox. Deleting the middle of the rows
    // 0, 1, 2 leaves 0 and 1. This runs inside the same transaction as the delete.
    for (const Coefficient &e : readAll(db))
        update(db, "rows", QString::number(i++), "CheckBox", e.checkBox);
    t.commit();
    return true;
}

void setChecked(SqliteDatabase &db, const QString &checkBox, bool checked)
{
    // A control name that matches no row updates zero rows and reports nothing.
    update(db, "checked", Coefficient::checkedText(checked), "CheckBox", checkBox);
}

void setValue(SqliteDatabase &db, const QString &spinBox, const QString &value)
{
    update(db, "value", value, "SpinBox", spinBox);
}

void setTarget(SqliteDatabase &db, const QString &comboBox, Target target)
{
    update(db, "type", Coefficient::text(target), "ComboBox", comboBox);
}

void setComment(SqliteDatabase &db, const QString &editComment, const QString &comment)
{
    update(db, "comment", comment, "EditComment", editComment);
}

bool setVatMode(SqliteDatabase &db, Coefficient::VatMode mode)
{
    // Checked first, so a set without a VAT row returns false instead of running an update that
    // would match nothing.
    if (!hasVatRow(db))
        return false;
    update(db, "radio", Coefficient::text(mode), "EditComment", Coefficient::vatEditComment());
    return true;
}

bool writeVatSwitch(SqliteDatabase &db, Coefficient::VatMode mode, bool checked)
{
    const QueryResult r = db.query(QStringLiteral("SELECT * FROM koef WHERE EditComment=")
                                   + quoted(Coefficient::vatEditComment()));
    if (r.isEmpty())
        return false;
    // The first VAT row found is addressed by its rows value, and both updates go to runBatch in
    // one call.
    const QString key = quoted(r.value(0, QStringLiteral("rows")));
    runBatch(db,
             {QStringLiteral("UPDATE koef SET radio=") + quoted(Coefficient::text(mode))
                  + QStringLiteral(" WHERE rows=") + key + QLatin1Char(';'),
              QStringLiteral("UPDATE koef SET checked=") + quoted(Coefficient::checkedText(checked))
                  + QStringLiteral(" WHERE rows=") + key + QLatin1Char(';')});
    return true;
}

void copySet(SqliteDatabase &from, SqliteDatabase &to)
{
    // Only the columns both tables have are copied, except id in any case. A NULL is inserted as
    // NULL rather than as empty text. With no shared column, the target is only emptied.
    const QStringList target = to.columnNames(QStringLiteral("Koef"));
    QStringList shared;
    for (const QString &c : from.columnNames(QStringLiteral("Koef"))) {
        // "id" numbers the library's rows only.
        if (c.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0 && target.contains(c))
            shared << c;
    }
    QStringList statements {QStringLiteral("DELETE FROM koef;")};
    if (!shared.isEmpty()) {
        const QueryResult r = from.query(QStringLiteral("SELECT ") + shared.join(QLatin1Char(','))
                                         + QStringLiteral(" FROM koef"));
        for (const QStringList &row : r.rows) {
            QStringList values;
            for (const QString &v : row)
                values << (v.isNull() ? QStringLiteral("NULL") : quoted(v));
            statements << QStringLiteral("INSERT INTO Koef (") + shared.join(QLatin1Char(','))
                    + QStringLiteral(") values(") + values.join(QLatin1Char(','))
                    + QStringLiteral(");");
        }
    }
    runBatch(to, statements);
}

} // namespace CoefficientSet
} // namespace ruvo
