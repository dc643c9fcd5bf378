/*
 * Maintains customers and their objects in two SQLite databases at once. The people database holds
 * the customer and object rows; the cash database holds mirror copies of both, the cash entries
 * that name a customer and an object, and the requisites row (RequisiteZak) keyed by the
 * customer's _id. Because names may be stored in several quote forms, lookups go through
 * PartyNames, and updates or deletes match every stored form with anyOf's IN list. Each change
 * that touches both files opens a BothDatabases first and commits it only after every statement
 * has run.
 */
#include "core/parties/CustomerRegistry.h"

#include "core/common/SqlText.h"
#include "core/common/TextUtil.h"
#include "core/data/SqliteDatabase.h"
#include "core/parties/CustomerName.h"
#include "core/parties/PartyNames.h"
#include "core/parties/RequisiteColumns.h"

namespace ruvo {

namespace {

const QString kCustomer = QStringLiteral("customer");
const QString kObject = QStringLiteral("object");
const QString kCash = QStringLiteral("cash");
const QString kFio = QStringLiteral("fio");

QString stored(const QString &shown)
{
    return PartyNames::stored(shown);
}

// The customer's name as `db` holds it (its objects are written under it).
QString customerIn(SqliteDatabase &db, const QString &customer)
{
    return PartyNames::storedAs(db, kCustomer, kFio, customer);
}

// "a IN (?,?)" for the forms a name is stored in; never empty.
QString anyOf(const QString &column, const QStringList &forms, QVariantList &params)
{
    // One "?" is added per form, and its value is appended to `params` in the same order. For
    // forms "A" and "B" with column fio this gives "fio IN (?,?)" and appends A and B.
    QStringList marks;
    for (const QString &form : forms) {
        marks << QStringLiteral("?");
        params << form;
    }
    if (marks.isEmpty())
        return QStringLiteral("0");
    return column + QStringLiteral(" IN (") + marks.join(u',') + QLatin1Char(')');
}

// Both databases change together or not at all, as far as two files allow:
// both transactions are open until every statement ran.
class BothDatabases
{
public:
    BothDatabases(SqliteDatabase &people, SqliteDatabase &cash) : m_people(people), m_cash(cash) { }
    void commit()
    {
        // Cash commits before people. Members are built in declaration order, so the people
        // transaction opens first.
        m_cash.commit();
        m_people.commit();
    }

private:
    Transaction m_people;
    Transaction m_cash;
};

} // namespace

CustomerRegistry::CustomerRegistry(SqliteDatabase &people, SqliteDatabase &cash)
    : m_people(people), m_cash(cash)
{ }

void CustomerRegistry::upgradeTables()
{
    // Address parts added to older customer tables; the same list is read in load and written in
    // save.
    static const char *const parts[] = {"Region", "City", "Area", "Street", "House", "numroom"};
    for (SqliteDatabase *db : {&m_people, &m_cash}) {
        if (!db->tableExists(QStringLiteral("customer")))
            continue;
        QStringList have;
        for (const QString &c : db->columnNames(QStringLiteral("customer")))
            have << c.toLower();
        QStringList statements;
        for (const char *part : parts) {
            // The existing column names are compared in lower case, so a column present in any
            // letter case is not added again.
            if (!have.contains(QString::fromLatin1(part).toLower()))
                statements << QStringLiteral("ALTER TABLE customer ADD COLUMN %1 TEXT;")
                                  .arg(QString::fromLatin1(part));
        }
        if (!statements.isEmpty())
            runBatch(*db, statements);
    }
}

QStringList CustomerRegistry::customerNames()
{
    QStringList names;
    m_people.queryEach(
        QStringLiteral("SELECT fio FROM customer WHERE 1"), {},
        [&names](const QStringList &row) { names << PartyNames::shown(row.value(0)); });
    return names;
}

CustomerRecord CustomerRegistry::load(const QString &name)
{
    CustomerRecord r;
    // The first customer row whose fio matches the name by PartyNames' rule; with none, the record
    // keeps an empty id.
    const QueryResult c = PartyNames::firstNamed(m_people, kCustomer, {{kFio, name}});
    if (c.isEmpty())
        return r;
    const auto col = [&c](const char *column) {
        return c.value(0, QString::fromLatin1(column));
    };
    r.id = col("_id");
    r.name = PartyNames::shown(col("fio"));
    r.address = col("address");
    r.email = col("email");
    r.phone = col("phone");
    r.fax = col("fax");
    r.ogrn = col("okpo");
    r.legalLine = col("note");
    r.region = col("Region");
    r.city = col("City");
    r.area = col("Area");
    r.street = col("Street");
    r.house = col("House");
    r.apartment = col("numroom");
    const QueryResult q
        = m_cash.query(QStringLiteral("SELECT * FROM requisitezak WHERE id=") + quoted(r.id));
    // The requisites are read only when the cash database has a row for this _id; otherwise those
    // fields stay empty.
    if (!q.isEmpty())
        RequisiteColumns::read(q, r);
    return r;
}

CustomerRecord CustomerRegistry::loadForText(const QString &text)
{
    const QString name = CustomerName::resolve(m_people, text);
    // resolve gives the name in its stored form; it is turned back into the shown form before load
    // matches it again.
    return name.isEmpty() ? CustomerRecord() : load(shownName(name));
}

QList<CustomerObject> CustomerRegistry::objectsOf(const QString &customer)
{
    QList<CustomerObject> objects;
    const QueryResult rows = PartyNames::rowsNamed(m_people, kObject, {{kFio, customer}});
    for (qsizetype i = 0; i < rows.size(); ++i)
        objects.append(
            {PartyNames::shown(rows.value(i, kObject)), rows.value(i, QStringLiteral("note"))});
    return objects;
}

Outcome CustomerRegistry::save(CustomerRecord &r, const QString &selectedName)
{
    if (r.name.isEmpty())
        return Outcome::refused(QStringLiteral("Пустая затея"));
    const QString typed = stored(r.name);
    // The name is taken however its quotes are written.
    const QString existingId = PartyNames::firstNamed(m_people, kCustomer, {{kFio, r.name}})
                                   .value(0, QStringLiteral("_id"));
    const auto customerValues = [&r]() {
        // The values in the order of the column list below after fio; the UPDATE statements take
        // them by index, so this order and those indices must stay in step.
        return QStringList {quoted(r.address), quoted(r.email),     quoted(r.phone),
                            quoted(r.fax),     quoted(r.ogrn),      quoted(r.region),
                            quoted(r.city),    quoted(r.area),      quoted(r.street),
                            quoted(r.house),   quoted(r.apartment), quoted(r.legalLine)};
    };

    if (existingId.isEmpty()) {
        const QString values = quoted(typed) + QLatin1Char(',') + customerValues().join(u',');
        const QString columns = QStringLiteral(" (fio,address,email,phone,fax,okpo,Region,City,"
                                               "Area,Street,House,numroom,note) values(");
        BothDatabases both(m_people, m_cash);
        m_people.exec(QStringLiteral("INSERT INTO customer") + columns + values
                      + QStringLiteral(");"));
        r.id = QString::number(m_people.lastInsertId());
        // A cash book from elsewhere may already list the name: one row of
        // it there, with what was typed now.
        QVariantList mirrorParams;
        const QString mirror
            = anyOf(kFio, PartyNames::storedForms(m_cash, kCustomer, kFio, r.name), mirrorParams);
        if (mirrorParams.isEmpty()) {
            m_cash.exec(QStringLiteral("INSERT INTO Customer") + columns + values
                        + QStringLiteral(");"));
        } else {
            const QStringList v = customerValues();
            // Every mirror row under any form of the name gets the typed name and the values typed
            // now, so the mirror does not gain a duplicate.
            m_cash.exec(QStringLiteral("UPDATE customer SET fio=") + quoted(typed)
                            + QStringLiteral(",address=") + v[0] + QStringLiteral(",email=") + v[1]
                            + QStringLiteral(",phone=") + v[2] + QStringLiteral(",fax=") + v[3]
                            + QStringLiteral(",okpo=") + v[4] + QStringLiteral(",Region=") + v[5]
                            + QStringLiteral(",City=") + v[6] + QStringLiteral(",Area=") + v[7]
                            + QStringLiteral(",Street=") + v[8] + QStringLiteral(",House=") + v[9]
                            + QStringLiteral(",numroom=") + v[10] + QStringLiteral(",note=") + v[11]
                            + QStringLiteral(" WHERE ") + mirror,
                        mirrorParams);
        }
        // A new customer gets its requisites row inserted, and the false stops writeRequisites
        // there.
        writeRequisites(r, false);
        both.commit();
        return Outcome::ok();
    }

    // The name belongs to a customer: only that customer may be saved under it.
    if (existingId != r.id) {
        return Outcome::refused(
            QStringLiteral("Заказчик «%1» уже есть в списке. Чтобы изменить его данные, выберите "
                           "его в списке заказчиков.")
                .arg(r.name));
    }
    // The name the customer was selected under is what dependent rows still hold; with none given,
    // the typed name is used.
    const QString selected = selectedName.isEmpty() ? r.name : selectedName;
    const QStringList v = customerValues();
    const QString set = QStringLiteral("UPDATE customer SET fio=") + quoted(typed)
        + QStringLiteral(",email=") + v[1] + QStringLiteral(",phone=") + v[2]
        + QStringLiteral(",fax=") + v[3] + QStringLiteral(",okpo=") + v[4]
        + QStringLiteral(",address=") + v[0] + QStringLiteral(",Region=") + v[5]
        + QStringLiteral(",City=") + v[6] + QStringLiteral(",Area=") + v[7]
        + QStringLiteral(",Street=") + v[8] + QStringLiteral(",House=") + v[9]
        + QStringLiteral(",numroom=") + v[10] + QStringLiteral(",note=") + v[11];
    // Objects, cash entries and the mirror may hold the old name in any of
    // the forms earlier versions wrote.
    const auto repoint = [&](SqliteDatabase &db, const QString &table, const QString &column) {
        // The new name is the first parameter, for "SET column=?"; anyOf appends the old forms
        // after it, in the order of the IN marks.
        QVariantList params {typed};
        const QString where
            = anyOf(column, PartyNames::storedForms(db, table, column, selected), params);
        db.exec(QStringLiteral("UPDATE %1 SET %2=? WHERE ").arg(table, column) + where, params);
    };
    QVariantList mirrorParams;
    const QString mirror
        = anyOf(kFio, PartyNames::storedForms(m_cash, kCustomer, kFio, selected), mirrorParams);
    BothDatabases both(m_people, m_cash);
    // Objects are moved to the new name before the customer row changes, in both databases, and
    // the cash entries are repointed as well.
    repoint(m_people, kObject, kFio);
    m_people.exec(set + QStringLiteral(" WHERE _id=") + quoted(r.id) + QLatin1Char(';'));
    repoint(m_cash, kObject, kFio);
    repoint(m_cash, kCash, QStringLiteral("customer"));
    m_cash.exec(set + QStringLiteral(" WHERE ") + mirror, mirrorParams);
    // The true lets writeRequisites go on to update an existing requisites row column by column.
    writeRequisites(r, true);
    both.commit();
    return Outcome::ok();
}

void CustomerRegistry::writeRequisites(const CustomerRecord &r, bool withCopies)
{
    const bool exists
        = !m_cash.query(QStringLiteral("SELECT ik FROM RequisiteZak WHERE id=") + quoted(r.id))
               .isEmpty();
    // A missing row is inserted with the id and the values RequisiteColumns gives for false. With
    // withCopies false the method ends here; otherwise the update loop below also runs.
    if (!exists) {
        QStringList columns {QStringLiteral("id")};
        QStringList values {quoted(r.id)};
        for (const auto &[column, value] : RequisiteColumns::values(r, false)) {
            columns << QString::fromLatin1(column);
            values << quoted(value);
        }
        m_cash.exec(QStringLiteral("INSERT INTO RequisiteZak (")
                    + columns.join(QStringLiteral(", ")) + QStringLiteral(") values(")
                    + values.join(u',') + QStringLiteral(");"));
        if (!withCopies)
            return;
    }
    // Each column is updated in its own statement, keyed by the customer's _id.
    for (const auto &[column, value] : RequisiteColumns::values(r, withCopies)) {
        m_cash.exec(QStringLiteral("UPDATE RequisiteZak SET %1=").arg(QString::fromLatin1(column))
                    + quoted(value) + QStringLiteral(" WHERE id=") + quoted(r.id)
                    + QLatin1Char(';'));
    }
}

CustomerDependants CustomerRegistry::dependantsOf(const QString &customer)
{
    CustomerDependants d;
    // Objects are counted in the people database only, and cash entries in the cash database under
    // any stored form of the name.
    d.objects = int(PartyNames::rowsNamed(m_people, kObject, {{kFio, customer}}).size());
    QVariantList params;
    const QString where = anyOf(
        QStringLiteral("customer"),
        PartyNames::storedForms(m_cash, kCash, QStringLiteral("customer"), customer), params);
    d.cashEntries
        = m_cash.scalar(QStringLiteral("SELECT count(*) FROM cash WHERE ") + where, params).toInt();
    return d;
}

void CustomerRegistry::remove(const QString &customer)
{
    // The _id is looked up before the customer rows are deleted, because the requisites row is
    // keyed by it.
    const QString id = PartyNames::firstNamed(m_people, kCustomer, {{kFio, customer}})
                           .value(0, QStringLiteral("_id"));
    const auto removeNamed
        = [&customer](SqliteDatabase &db, const QString &table, const QString &column) {
              QVariantList params;
              const QString where
                  = anyOf(column, PartyNames::storedForms(db, table, column, customer), params);
              db.exec(QStringLiteral("DELETE FROM %1 WHERE ").arg(table) + where, params);
          };
    BothDatabases both(m_people, m_cash);
    // Objects and customer rows go from both databases, so the mirror does not keep them.
    for (SqliteDatabase *db : {&m_people, &m_cash}) {
        removeNamed(*db, kObject, kFio);
        removeNamed(*db, kCustomer, kFio);
    }
    removeNamed(m_cash, kCash, QStringLiteral("customer"));
    // Without a customer row there is no id, and no requisites row is deleted.
    if (!id.isEmpty())
        m_cash.exec(QStringLiteral("DELETE FROM RequisiteZak WHERE id=") + quoted(id));
    both.commit();
}

namespace {

// The ids of that customer's objects of that name in `db`.
QStringList objectIds(SqliteDatabase &db, const QString &customer, const QString &object)
{
    // Both the customer and the object name are matched by PartyNames' rule.
    const QueryResult rows
        = PartyNames::rowsNamed(db, kObject, {{kFio, customer}, {kObject, object}});
    QStringList ids;
    for (qsizetype i = 0; i < rows.size(); ++i)
        ids << rows.value(i, QStringLiteral("_id"));
    return ids;
}

// Runs `statement` ("… WHERE ") for the customer's objects of that name in `db`.
void forObject(SqliteDatabase &db, const QString &customer, const QString &object,
               const QString &statement, QVariantList params)
{
    // `params` is taken by value, so values the caller passes first, such as the new name, stay
    // ahead of the id marks. Renaming two objects gives "UPDATE object SET object=? WHERE _id IN
    // (?,?)" with the new name and the two ids.
    const QString where = anyOf(QStringLiteral("_id"), objectIds(db, customer, object), params);
    db.exec(statement + where, params);
}

} // namespace

bool CustomerRegistry::addObject(const QString &customer, const QString &object)
{
    // Blank names are refused, and so is a name the customer already has in the people database,
    // by false.
    if (trimLow(object).isEmpty() || trimLow(customer).isEmpty())
        return false;
    if (!PartyNames::firstNamed(m_people, kObject, {{kFio, customer}, {kObject, object}}).isEmpty())
        return false;
    const QString obj = quoted(stored(object));
    const auto insert = [&](SqliteDatabase &db) {
        db.exec(QStringLiteral("INSERT INTO object (fio, object) values(")
                + quoted(customerIn(db, customer)) + QLatin1Char(',') + obj + QStringLiteral(");"));
    };
    BothDatabases both(m_people, m_cash);
    insert(m_people);
    insert(m_cash);
    both.commit();
    return true;
}

void CustomerRegistry::removeObject(const QString &customer, const QString &object)
{
    BothDatabases both(m_people, m_cash);
    for (SqliteDatabase *db : {&m_people, &m_cash})
        forObject(*db, customer, object, QStringLiteral("DELETE FROM object WHERE "), {});
    both.commit();
}

Outcome CustomerRegistry::renameObject(const QString &customer, const QString &from,
                                       const QString &to)
{
    if (trimLow(to).isEmpty())
        return Outcome::refused(QStringLiteral("Наименование объекта не задано"));
    // Two objects of one customer whose names differ only in their quotes
    // could not be told apart; writing the quotes anew is a rename.
    if (!PartyNames::same(to, from)
        && !PartyNames::firstNamed(m_people, kObject, {{kFio, customer}, {kObject, to}}).isEmpty())
        return Outcome::refused(QStringLiteral("У заказчика «%1» уже есть объект «%2». Выберите "
                                               "другое наименование.")
                                    .arg(customer, to));
    const QString newName = stored(to);
    // The order of the parameters follows the placeholders: the new name, then the old object's
    // forms, then the customer's forms.
    QVariantList cashParams {newName};
    const QString cashObject
        = anyOf(kObject, PartyNames::storedForms(m_cash, kCash, kObject, from), cashParams);
    const QString cashCustomer = anyOf(
        QStringLiteral("customer"),
        PartyNames::storedForms(m_cash, kCash, QStringLiteral("customer"), customer), cashParams);
    BothDatabases both(m_people, m_cash);
    // Cash entries are renamed only where both the object and the customer match, so a same-named
    // object of another customer keeps its entries.
    m_cash.exec(QStringLiteral("UPDATE cash SET object=? WHERE ") + cashObject
                    + QStringLiteral(" and ") + cashCustomer,
                cashParams);
    for (SqliteDatabase *db : {&m_people, &m_cash})
        forObject(*db, customer, from, QStringLiteral("UPDATE object SET object=? WHERE "),
                  {newName});
    both.commit();
    return Outcome::ok();
}

QString CustomerRegistry::objectNote(const QString &customer, const QString &object)
{
    // Read from the people database only; an empty string when the object is not found.
    return PartyNames::firstNamed(m_people, kObject, {{kFio, customer}, {kObject, object}})
        .value(0, QStringLiteral("note"));
}

void CustomerRegistry::setObjectNote(const QString &customer, const QString &object,
                                     const QString &note)
{
    BothDatabases both(m_people, m_cash);
    for (SqliteDatabase *db : {&m_people, &m_cash})
        forObject(*db, customer, object, QStringLiteral("UPDATE object SET note=? WHERE "), {note});
    both.commit();
}

QString CustomerRegistry::composeAddress(const CustomerRecord &r, const AddressParts &p)
{
    const struct
    {
        bool on;
        const QString &value;
        const char16_t *before;
        const char16_t *after;
    } parts[] = {{p.region, r.region, u"", u" обл., "}, {p.area, r.area, u"", u" р-он, "},
                 {p.city, r.city, u"г.", u", "},        {p.street, r.street, u"ул. ", u", "},
                 {p.house, r.house, u"д.", u", "},      {p.apartment, r.apartment, u"кв.", u""}};
    QString text;
    for (const auto &part : parts) {
        // A part is added only when ticked and not empty. Region X, city Y and house 5 give "X
        // обл., г.Y, д.5, ".
        if (part.on && !part.value.isEmpty())
            text += QString::fromUtf16(part.before) + part.value + QString::fromUtf16(part.after);
    }
    // A trailing ", " left by the last part is cut, so the example above ends with "д.5". The
    // apartment part has no separator, so a text that ends with it is kept as is.
    if (text.size() >= 2 && text.at(text.size() - 2) == QLatin1Char(','))
        text.chop(2);
    return text;
}

QString CustomerRegistry::composeLegalLine(const CustomerRecord &r, const LegalParts &p)
{
    const struct
    {
        bool on;
        const char16_t *label;
        const QString &value;
    } items[] = {{p.inn, u"ИНН ", r.inn},
                 {p.ogrn, u"ОГРН ", r.ogrn},
                 {p.bank, u"Банк ", r.bank},
                 {p.account, u"Расчетный счет ", r.account},
                 {p.corrAccount, u"Корр. счет ", r.corrAccount},
                 {p.bik, u"БИК ", r.bik},
                 {p.kpp, u"КПП ", r.kpp},
                 {p.certificate, u"Номер свидетельства ", r.certificate},
                 {p.passport, u"Паспорт ", r.passport}};
    QStringList parts;
    for (const auto &item : items) {
        // Only the tick is checked, so a ticked item with an empty value still adds its label.
        if (item.on)
            parts << QString::fromUtf16(item.label) + item.value;
    }
    // The address is added last whenever it is set; it has no tick of its own.
    if (!r.address.isEmpty())
        parts << r.address;
    return parts.join(QStringLiteral(", "));
}

} // namespace ruvo
