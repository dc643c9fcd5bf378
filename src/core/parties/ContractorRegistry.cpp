/*
 * Reads, steps through and writes contractors kept in two SQLite databases: the name and phone in
 * the people database's contractor table, and the requisites in the cash database's requisite row
 * with the same id. Loading fills a ContractorRecord from both rows, and saving writes it back to
 * both inside two transactions opened together, committing cash before people. Stepping by id uses
 * MIN/MAX queries, so gaps left by deletions are skipped. removeAll also clears the autoincrement
 * counters before it adds one empty contractor, which therefore gets id 1.
 */
#include "core/parties/ContractorRegistry.h"

#include "core/common/SqlText.h"
#include "core/data/SqliteDatabase.h"
#include "core/parties/PartyNames.h"
#include "core/parties/RequisiteColumns.h"

namespace ruvo {

namespace {

// Blanks and control characters (line breaks included) at both ends.
QString trimmedValue(const QString &value)
{
    // Two indices close in from both ends, and only the characters between them are copied. For
    // example "\t 123 \r\n" gives "123", and a text made only of blanks gives an empty string.
    qsizetype begin = 0;
    qsizetype end = value.size();
    const auto blank = [](QChar c) {
        // Code points up to 0x20 catch the control characters that isSpace does not treat as
        // space; isSpace adds Unicode blanks above 0x20.
        return c.unicode() <= 0x20 || c.isSpace();
    };
    while (begin < end && blank(value.at(begin)))
        ++begin;
    while (end > begin && blank(value.at(end - 1)))
        --end;
    return value.mid(begin, end - begin);
}

// The requisite columns RequisiteColumns gives for true, plus the composed legal line, which is
// stored in the "note" column. save writes each pair with one UPDATE.
QList<std::pair<const char *, QString>> requisiteValues(const ContractorRecord &r)
{
    auto v = RequisiteColumns::values(r, true);
    v.append({"note", r.legalLine});
    return v;
}

} // namespace

QString ContractorRecord::displayName() const
{
    if (!shortName.isEmpty())
        return shortName;
    if (!longName.isEmpty())
        return longName;
    return QStringLiteral("Без имени");
}

ContractorRegistry::ContractorRegistry(SqliteDatabase &people, SqliteDatabase &cash)
    : m_people(people), m_cash(cash)
{ }

QList<int> ContractorRegistry::ids()
{
    QList<int> ids;
    m_people.queryEach(QStringLiteral("SELECT id FROM contractor ORDER BY id"), {},
                       [&ids](const QStringList &row) { ids << row.value(0).toInt(); });
    return ids;
}

int ContractorRegistry::maxId()
{
    return m_people.scalar(QStringLiteral("SELECT MAX(id) FROM contractor")).toInt();
}

ContractorRecord ContractorRegistry::load(int id)
{
    ContractorRecord r;
    const QueryResult c = m_people.query(QStringLiteral("SELECT * FROM contractor WHERE id=")
                                         + quoted(QString::number(id)));
    // With no contractor row the record keeps an empty id, which callers read as "none".
    if (c.isEmpty())
        return r;
    r.id = c.value(0, QStringLiteral("id"));
    r.shortName = PartyNames::shown(c.value(0, QStringLiteral("shotname")));
    r.longName = PartyNames::shown(c.value(0, QStringLiteral("longname")));
    r.phone = c.value(0, QStringLiteral("phone"));
    const QueryResult q
        = m_cash.query(QStringLiteral("SELECT * FROM requisite WHERE id=") + quoted(r.id));
    // With no requisites row the record still carries the name and phone read above.
    if (q.isEmpty())
        return r;
    RequisiteColumns::read(q, r);
    r.address = q.value(0, QStringLiteral("adres"));
    r.fax = q.value(0, QStringLiteral("fax"));
    // The OGRN is kept in the column named "okpo".
    r.ogrn = q.value(0, QStringLiteral("okpo"));
    r.legalLine = q.value(0, QStringLiteral("note"));
    return r;
}

int ContractorRegistry::nextId(int id)
{
    // The smallest id above `id`; MIN over no rows gives NULL, which toInt turns into 0. With ids
    // 1, 2 and 5, nextId(2) is 5 and nextId(5) is 0.
    return m_people
        .scalar(QStringLiteral("SELECT MIN(id) FROM contractor WHERE id > ") + QString::number(id))
        .toInt();
}

int ContractorRegistry::previousId(int id)
{
    // The mirror of nextId: with ids 1, 2 and 5, previousId(5) is 2 and previousId(1) is 0.
    return m_people
        .scalar(QStringLiteral("SELECT MAX(id) FROM contractor WHERE id < ") + QString::number(id))
        .toInt();
}

void ContractorRegistry::ensureRequisiteRow(const QString &id)
{
    // The row is inserted only when none exists, so each id keeps one requisites row, which save
    // then updates column by column.
    if (m_cash.query(QStringLiteral("SELECT ik FROM requisite WHERE id=") + quoted(id)).isEmpty())
        m_cash.exec(QStringLiteral("INSERT INTO requisite (id) VALUES (") + quoted(id)
                    + QStringLiteral(");"));
}

void ContractorRegistry::save(ContractorRecord &r)
{
    Transaction people(m_people);
    Transaction cash(m_cash);
    // An id whose contractor row has gone counts as new, so the record is inserted again and
    // receives a fresh id.
    const bool exists = !r.id.isEmpty()
        && !m_people.query(QStringLiteral("SELECT id FROM contractor WHERE id=") + quoted(r.id))
                .isEmpty();
    if (exists) {
        m_people.exec(QStringLiteral("UPDATE contractor SET shotname=")
                      + quoted(PartyNames::stored(r.shortName)) + QStringLiteral(",longname=")
                      + quoted(PartyNames::stored(r.longName)) + QStringLiteral(",phone=")
                      + quoted(r.phone) + QStringLiteral(" WHERE id=") + quoted(r.id));
    } else {
        m_people.exec(QStringLiteral("INSERT INTO contractor (shotname, longname, phone) values(")
                      + quoted(PartyNames::stored(r.shortName)) + QLatin1Char(',')
                      + quoted(PartyNames::stored(r.longName)) + QLatin1Char(',') + quoted(r.phone)
                      + QStringLiteral(");"));
        // The new id is written back into the record before the requisites are written, because
        // the requisites row is keyed by it.
        r.id = QString::number(m_people.lastInsertId());
    }
    ensureRequisiteRow(r.id);
    for (const auto &[column, value] : requisiteValues(r)) {
        // Only the requisite values are trimmed; the names and phone above are stored as they are
        // in the record.
        m_cash.exec(QStringLiteral("UPDATE requisite SET %1=").arg(QString::fromLatin1(column))
                    + quoted(trimmedValue(value)) + QStringLiteral(" WHERE id=") + quoted(r.id)
                    + QLatin1Char(';'));
    }
    // Cash commits first, then people, the reverse of the order the transactions were opened.
    cash.commit();
    people.commit();
}

int ContractorRegistry::add()
{
    Transaction people(m_people);
    Transaction cash(m_cash);
    // The empty short name gives a row with only an id, which the caller then loads and edits.
    m_people.exec(QStringLiteral("INSERT INTO Contractor (shotname) VALUES ('')"));
    const QString id = QString::number(m_people.lastInsertId());
    ensureRequisiteRow(id);
    cash.commit();
    people.commit();
    return id.toInt();
}

bool ContractorRegistry::remove(int id)
{
    const QString key = quoted(QString::number(id));
    // The existence check runs before any transaction opens, so a missing id returns false without
    // touching either database.
    if (m_people.query(QStringLiteral("SELECT id FROM contractor WHERE id=") + key).isEmpty())
        return false;
    Transaction people(m_people);
    Transaction cash(m_cash);
    // The requisites row goes first, inside the same pair of transactions as the contractor row.
    m_cash.exec(QStringLiteral("DELETE FROM Requisite WHERE id=") + key);
    m_people.exec(QStringLiteral("DELETE FROM Contractor WHERE id=") + key);
    cash.commit();
    people.commit();
    return true;
}

void ContractorRegistry::removeAll()
{
    {
        Transaction people(m_people);
        Transaction cash(m_cash);
        m_cash.exec(QStringLiteral("DELETE FROM Requisite"));
        m_people.exec(QStringLiteral("DELETE FROM Contractor"));
        // A fresh table numbers from 1 again.
        for (SqliteDatabase *db : {&m_people, &m_cash}) {
            // sqlite_sequence exists only when some table uses AUTOINCREMENT, so the delete runs
            // only where the table is present. The name list has both spellings because names in
            // sqlite_sequence are compared exactly.
            if (db->tableExists(QStringLiteral("sqlite_sequence")))
                db->exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name IN "
                                        "('Contractor','contractor','Requisite','requisite')"));
        }
        cash.commit();
        people.commit();
    }
    // Runs after the inner block has committed, so the first new id comes from the reset counter.
    add();
}

QStringList ContractorRegistry::shortNames()
{
    QStringList names;
    m_people.queryEach(
        QStringLiteral("SELECT shotname FROM contractor WHERE 1"), {},
        [&names](const QStringList &row) { names << PartyNames::shown(row.value(0)); });
    return names;
}

int ContractorRegistry::findId(const QString &name)
{
    // The short name is tried before the long name; the first column that matches decides the id.
    for (const char *column : {"shotname", "longname"}) {
        const QString id = PartyNames::firstNamed(m_people, QStringLiteral("contractor"),
                                                  {{QString::fromLatin1(column), name}})
                               .value(0, QStringLiteral("id"));
        if (!id.isEmpty())
            return id.toInt();
    }
    return 0;
}

QString ContractorRegistry::composeLegalLine(const ContractorRecord &r, const LegalParts &p)
{
    // The contractor's requisites are copied into a customer record so the customer's rule builds
    // the labelled items. Its address stays empty, so that rule adds no address; the contractor's
    // own address is appended below.
    CustomerRecord asCustomer;
    asCustomer.inn = r.inn;
    asCustomer.ogrn = r.ogrn;
    asCustomer.bank = r.bank;
    asCustomer.account = r.account;
    asCustomer.corrAccount = r.corrAccount;
    asCustomer.bik = r.bik;
    asCustomer.kpp = r.kpp;
    asCustomer.certificate = r.certificate;
    asCustomer.passport = r.passport;
    // Empty parts leave no empty items (", , ") behind.
    QString line = CustomerRegistry::composeLegalLine(asCustomer, p);
    if (!r.address.isEmpty())
        line += (line.isEmpty() ? QString() : QStringLiteral(", ")) + r.address;
    if (!r.phone.isEmpty())
        line += (line.isEmpty() ? QString() : QStringLiteral(", ")) + r.phone;
    return line;
}

} // namespace ruvo
