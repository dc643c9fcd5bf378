#include "core/coefficients/CoefficientSet.h"

#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"

#include <algorithm>

namespace ruvo {

namespace {

const QStringList &columnNames()
{
    static const QStringList names {
        QStringLiteral("rows"),     QStringLiteral("checked"),     QStringLiteral("title"),
        QStringLiteral("value"),    QStringLiteral("type"),        QStringLiteral("actionn"),
        QStringLiteral("radio"),    QStringLiteral("CheckBox"),    QStringLiteral("SpinBox"),
        QStringLiteral("ComboBox"), QStringLiteral("EditComment"), QStringLiteral("CornerButton"),
        QStringLiteral("comment"),  QStringLiteral("NumOrProc")};
    return names;
}

QStringList fields(const KoefEntry &e)
{
    return {e.rows,        e.checked,      e.title,    e.value,    e.type,
            e.actionn,     e.radio,        e.checkBox, e.spinBox,  e.comboBox,
            e.editComment, e.cornerButton, e.comment,  e.numOrProc};
}

QString insertStatement(const KoefEntry &e)
{
    QStringList values;
    for (const QString &v : fields(e))
        values << quoted(v);
    return QStringLiteral("INSERT INTO Koef (") + columnNames().join(QStringLiteral(", "))
        + QStringLiteral(") values(") + values.join(QLatin1Char(',')) + QStringLiteral(");");
}

KoefEntry named(KoefEntry e, int rows, int serial)
{
    const QString n = QString::number(serial);
    e.rows = QString::number(rows);
    e.checkBox = QStringLiteral("CheckBox") + n;
    e.spinBox = QStringLiteral("SpinBox") + n;
    e.comboBox = QStringLiteral("ComboBox") + n;
    e.cornerButton = QStringLiteral("CornerButton") + n;
    if (e.editComment != KoefEntry::vatEditComment())
        e.editComment = QStringLiteral("Edit") + n;
    return e;
}

KoefEntry ready(const char16_t *title, const char16_t *value, const char16_t *type,
                const char16_t *actionn, const char16_t *numOrProc, bool vat = false)
{
    KoefEntry e;
    e.title = QString::fromUtf16(title);
    e.value = QString::fromUtf16(value);
    e.type = QString::fromUtf16(type);
    e.actionn = QString::fromUtf16(actionn);
    e.numOrProc = QString::fromUtf16(numOrProc);
    if (vat) {
        e.radio = QStringLiteral("1");
        e.editComment = KoefEntry::vatEditComment();
    }
    return e;
}

const QList<KoefEntry> &readyEntries()
{
    static const QList<KoefEntry> list {
        ready(u"Коэффициент удорожания", u"1", u"0", u"inc", u"num"),
        ready(u"Стеснённые условия", u"1", u"0", u"inc", u"num"),
        ready(u"Удалённость объекта", u"1", u"0", u"inc", u"num"),
        ready(u"Сроки", u"1", u"0", u"inc", u"num"),
        ready(u"Скидка на работы, %", u"10", u"0", u"dec", u"proc"),
        ready(u"Скидка на материалы, %", u"10", u"2", u"dec", u"proc"),
        ready(u"Накладные расходы, %", u"14", u"1", u"inc", u"proc"),
        ready(u"НДС, %", u"18", u"1", u"inc", u"proc", true),
    };
    return list;
}

bool titleExists(SqliteDatabase &db, const QString &title)
{
    return !db.query(QStringLiteral("SELECT * FROM koef WHERE title=") + quoted(title)).isEmpty();
}

bool hasVatRow(SqliteDatabase &db)
{
    return !db.query(QStringLiteral("SELECT * FROM koef WHERE EditComment=")
                     + quoted(KoefEntry::vatEditComment()))
                .isEmpty();
}

int rowCount(SqliteDatabase &db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM koef")).toInt();
}

void update(SqliteDatabase &db, const char *column, const QString &value, const char *keyColumn,
            const QString &key)
{
    db.exec(QStringLiteral("UPDATE koef SET %1=").arg(QLatin1String(column)) + quoted(value)
            + QStringLiteral(" WHERE %1=").arg(QLatin1String(keyColumn)) + quoted(key));
}

QString withoutPercent(QString name)
{
    name.remove(QStringLiteral(", %"));
    name.remove(QStringLiteral(" %"));
    name.remove(QLatin1Char('%'));
    return name;
}

QString withPercentSign(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('%')))
        return name;
    return name + QStringLiteral(", %");
}

} // namespace

int KoefEntry::serial() const
{
    static const QString word = QStringLiteral("CheckBox");
    if (!checkBox.startsWith(word))
        return 0;
    bool ok = false;
    const int n = checkBox.mid(word.size()).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

UserCoefficient UserCoefficient::validatedName() const
{
    UserCoefficient k = *this;
    const QString low = lowerText(name);
    if (low.contains(u"скидк"))
        k.discount = true;
    if (low.contains(u"удорожани"))
        k.discount = false;
    if (low.contains(u"материал"))
        k.type = 2;
    if (low.contains(u"ндс") || low.contains(u"накладные расходы")) {
        k.type = 1;
        k.percent = true;
        k.discount = false;
        k.value = low.contains(u"ндс") ? QStringLiteral("18") : QStringLiteral("14");
        k.name = withPercentSign(name);
    }
    return k;
}

UserCoefficient UserCoefficient::withPercent(bool on) const
{
    UserCoefficient k = *this;
    k.percent = on;
    k.value = on ? QStringLiteral("10") : QStringLiteral("1,1");
    return k.withSuffixRule();
}

UserCoefficient UserCoefficient::withSuffixRule() const
{
    UserCoefficient k = *this;
    k.name = percent ? withPercentSign(name) : withoutPercent(name);
    return k;
}

namespace CoefficientSet {

QList<KoefEntry> readAll(SqliteDatabase &db)
{
    const QueryResult r = db.query(QStringLiteral("SELECT * FROM koef WHERE 1"));
    QList<KoefEntry> list;
    list.reserve(r.size());
    for (qsizetype i = 0; i < r.size(); ++i) {
        const auto v = [&](const char *c) {
            return r.value(i, QLatin1String(c));
        };
        KoefEntry e;
        e.rows = v("rows");
        e.checked = v("checked");
        e.title = v("title");
        e.value = v("value");
        e.type = v("type");
        e.actionn = v("actionn");
        e.radio = v("radio");
        e.checkBox = v("CheckBox");
        e.spinBox = v("SpinBox");
        e.comboBox = v("ComboBox");
        e.editComment = v("EditComment");
        e.cornerButton = v("CornerButton");
        e.comment = v("comment");
        e.numOrProc = v("NumOrProc");
        list.append(e);
    }
    return list;
}

int nextSerial(SqliteDatabase &db)
{
    // The highest in use rather than the last row's: a set edited by hand may
    // not be in serial order, and a reused name would update two rows.
    int top = 0;
    for (const KoefEntry &e : readAll(db))
        top = std::max(top, e.serial());
    return top + 1;
}

QList<KoefEntry> defaultEntries()
{
    QList<KoefEntry> list;
    int i = 0;
    for (const KoefEntry &e : readyEntries()) {
        list.append(named(e, i, i + 1));
        ++i;
    }
    return list;
}

QStringList readyTitles()
{
    QStringList titles;
    for (const KoefEntry &e : readyEntries())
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
    const QString title = trimLow(koef.name);
    if (title.isEmpty())
        return emptyNameWarning();
    if (titleExists(db, title))
        return duplicateWarning();
    KoefEntry e;
    e.title = title;
    e.value = koef.value;
    e.type = QString::number(koef.type);
    e.actionn = koef.discount ? QStringLiteral("dec") : QStringLiteral("inc");
    e.numOrProc = koef.percent ? QStringLiteral("proc") : QStringLiteral("num");
    if (lowerText(title).contains(u"ндс") && !hasVatRow(db)) {
        e.editComment = KoefEntry::vatEditComment();
        e.radio = QStringLiteral("1");
    }
    db.exec(insertStatement(named(e, rowCount(db), nextSerial(db))));
    return {};
}

QString addReady(SqliteDatabase &db, const QString &title)
{
    const auto it = std::find_if(readyEntries().begin(), readyEntries().end(),
                                 [&](const KoefEntry &e) { return e.title == title; });
    if (it == readyEntries().end())
        return emptyNameWarning();
    if (titleExists(db, title))
        return duplicateWarning();
    KoefEntry e = *it;
    if (e.isVatRow() && hasVatRow(db)) {
        // One VAT row per set: the switch of the main window acts on the first.
        e.editComment.clear();
        e.radio.clear();
    }
    db.exec(insertStatement(named(e, rowCount(db), nextSerial(db))));
    return {};
}

void restoreDefault(SqliteDatabase &db)
{
    QStringList statements {QStringLiteral("DELETE FROM koef;")};
    for (const KoefEntry &e : defaultEntries())
        statements << insertStatement(e);
    runBatch(db, statements, true);
}

void deleteAll(SqliteDatabase &db)
{
    runBatch(db, {QStringLiteral("DELETE FROM koef;")}, true);
}

bool deleteRow(SqliteDatabase &db, const QString &cornerButton)
{
    const QueryResult r = db.query(QStringLiteral("SELECT rows FROM koef WHERE CornerButton=")
                                   + quoted(cornerButton));
    if (r.isEmpty())
        return false;
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM koef WHERE CornerButton=") + quoted(cornerButton));
    int i = 0;
    for (const KoefEntry &e : readAll(db))
        update(db, "rows", QString::number(i++), "CheckBox", e.checkBox);
    t.commit();
    return true;
}

void setChecked(SqliteDatabase &db, const QString &checkBox, bool checked)
{
    update(db, "checked", checked ? QStringLiteral("-1") : QStringLiteral("0"), "CheckBox",
           checkBox);
}

void setValue(SqliteDatabase &db, const QString &spinBox, const QString &value)
{
    update(db, "value", value, "SpinBox", spinBox);
}

void setType(SqliteDatabase &db, const QString &comboBox, int type)
{
    update(db, "type", QString::number(type), "ComboBox", comboBox);
}

void setComment(SqliteDatabase &db, const QString &editComment, const QString &comment)
{
    update(db, "comment", comment, "EditComment", editComment);
}

bool setVatRadio(SqliteDatabase &db, bool included)
{
    if (!hasVatRow(db))
        return false;
    update(db, "radio", included ? QStringLiteral("1") : QStringLiteral("0"), "EditComment",
           KoefEntry::vatEditComment());
    return true;
}

void copySet(SqliteDatabase &from, SqliteDatabase &to)
{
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
