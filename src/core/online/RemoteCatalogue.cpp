/*
 * Keeps a user's rate catalogue in a MySQL table on a remote server through Qt SQL. on checks the
 * user table and database names; every statement then goes through run, which throws an Error
 * carrying the server's message and the failing SQL. Filters build LIKE or byte-compare conditions
 * with bound values, and rows reads what they match into CatalogueRows. replaceAll writes
 * everything into a spare "_new" table in chunks inside a transaction, checks the count, then
 * swaps the names in one RENAME; when that answer is lost, swapHappened settles it over a second
 * connection. Single rows are appended, updated and removed by an exact byte match of all four
 * columns.
 */
#include "core/online/RemoteCatalogue.h"

#include "core/catalogue/CatalogueImport.h"
#include "core/common/TextUtil.h"
#include "core/common/WordMatch.h"
#include "core/data/RemoteConnection.h"
#include "core/online/RemoteSql.h"
#include "office/Error.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace ruvo {

namespace {

// MySQL reads a backslash in a pattern as an escape unless the server runs
// without backslash escapes; "!" means the same on every server.
QString likeEscaped(const QString &text)
{
    // Each %, _ and ! gets a ! before it, so "5%_1" becomes "5!%!_1" and matches itself literally
    // under ESCAPE '!'.
    QString s;
    s.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'!')
            s += u'!';
        s += c;
    }
    return s;
}

RemoteFilter like(const QString &column, const QString &pattern)
{
    RemoteFilter f;
    // The pattern is bound as a value; only the column name is written into the SQL.
    f.condition = column + QStringLiteral(" LIKE ? ESCAPE '!'");
    f.values << pattern;
    return f;
}

// Wire size of one value of a prepared statement: the text and, at most, a
// length prefix and its type.
qint64 valueBytes(const QString &text)
{
    // Worked: "1-2" is 3 UTF-8 bytes plus 12, so 15; each Cyrillic letter counts 2 bytes.
    return text.toUtf8().size() + 12;
}

qint64 rowBytes(const CatalogueRow &row)
{
    // The four values plus the text "(?,?,?,?)," with its terminating zero, 11 bytes.
    return valueBytes(row.edras) + valueBytes(row.nameras) + valueBytes(row.edizm)
        + valueBytes(row.price) + qint64(sizeof("(?,?,?,?),"));
}

// Bound values per row, one for each ? of the row's tuple.
constexpr int kColumns = 4;
// Allowance for the fixed INSERT text that comes before the rows.
constexpr qint64 kStatementBytes = 256;

// The character set is named: a server whose default is latin1 would turn
// every Cyrillic letter into "?" or refuse the row.
const QString kCreate = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS %1 (Rascenka tinytext NOT NULL, Name tinytext NOT NULL, "
    "Edizm tinytext NOT NULL,  Price tinytext NOT NULL) CHARACTER SET utf8mb4;");

QString validDatabase(const QString &name)
{
    // Only ASCII letters, digits and "_", 1 to 64 characters; anything else gives an empty string,
    // which on refuses. A valid name comes back in backticks: "rates_1" gives "`rates_1`".
    bool valid = !name.isEmpty() && name.size() <= 64;
    for (const QChar c : name)
        valid = valid
            && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                || c == u'_');
    return valid ? QLatin1Char('`') + name + QLatin1Char('`') : QString();
}

QSqlDatabase database(RemoteConnection &connection)
{
    // false: the named connection is fetched without being opened here.
    return QSqlDatabase::database(connection.connectionName(), false);
}

[[noreturn]] void fail(const QSqlQuery &q, const QString &sql)
{
    // At most 200 characters of the failing SQL follow the server's message in the details.
    throw Error(ErrorCode::Storage, QStringLiteral("Сервер расценок не выполнил запрос"),
                q.lastError().text() + QStringLiteral(" | ") + sql.left(200));
}

QSqlQuery run(RemoteConnection &connection, const QString &sql, const QVariantList &values = {})
{
    connection.checkNotStopped();
    QSqlQuery q(database(connection));
    // Results are read once in order, so the driver need not keep rows for scrolling back.
    q.setForwardOnly(true);
    // Without values the SQL runs directly; with values it is prepared and bound by position, in
    // the order given.
    if (values.isEmpty()) {
        if (!q.exec(sql))
            fail(q, sql);
        return q;
    }
    if (!q.prepare(sql))
        fail(q, sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        fail(q, sql);
    return q;
}

// The columns are NOT NULL: a null text (an empty cell) goes as "".
QVariant text(const QString &s)
{
    // QStringLiteral("") is empty but not null, which is what the NOT NULL columns take.
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

void bindRow(QVariantList &values, const CatalogueRow &row)
{
    // The order Rascenka, Name, Edizm, Price matches every column list and kRowMatch.
    values << text(row.edras) << text(row.nameras) << text(row.edizm) << text(row.price);
}

// Binary casts compare byte for byte, so letter case or collation never makes two different rows
// equal; bound with bindRow's four values in the same order.
const QString kRowMatch = QStringLiteral(
    "CAST(Rascenka AS BINARY)=CAST(? AS BINARY) AND CAST(Name AS BINARY)=CAST(? AS BINARY) AND "
    "CAST(Edizm AS BINARY)=CAST(? AS BINARY) AND CAST(Price AS BINARY)=CAST(? AS BINARY)");

} // namespace

RemoteFilter RemoteFilter::all()
{
    return {};
}

RemoteFilter RemoteFilter::kind(int index)
{
    // Numbers of kind 3 start "3-", e.g. "3-12"; digits need no escaping.
    return like(QStringLiteral("Rascenka"), QString::number(index) + QStringLiteral("-%"));
}

RemoteFilter RemoteFilter::below(const QString &number)
{
    // The rows below a number: "2-5" finds "2-5-1" and "2-5-1-3" but not "2-50".
    return like(QStringLiteral("Rascenka"), likeEscaped(trimLow(number)) + QStringLiteral("-%"));
}

RemoteFilter RemoteFilter::numberPrefix(const QString &typed)
{
    // Any number that begins with the typed text, so "2-5" also finds "2-50".
    return like(QStringLiteral("Rascenka"), likeEscaped(trimLow(typed)) + QLatin1Char('%'));
}

RemoteFilter RemoteFilter::word(const QString &typed)
{
    // The server's collation decides what LIKE finds (one folds "ё" into
    // "е", another "й" into "и", a binary one nothing): the name is folded
    // here as WordMatch folds it and compared byte for byte, so the remote
    // tab finds what the local catalogues find.
    RemoteFilter f;
    // The name is lower-cased and ё turned into е on the server before the binary cast; INSTR > 0
    // means the folded typed text occurs anywhere in it.
    f.condition = QStringLiteral(
        "INSTR(CAST(REPLACE(LOWER(Name), 'ё', 'е') AS BINARY), CAST(? AS BINARY)) > 0");
    f.values << WordMatch::folded(trimLow(typed));
    return f;
}

QList<InsertChunk> planInsertChunks(const QList<CatalogueRow> &rows, const InsertLimits &limits)
{
    // Rows per statement are bounded by placeholders: 1000 allows 250 rows, and a limit below 4
    // still allows one.
    const int rowsPerChunk = std::max(1, limits.placeholders / kColumns);
    QList<InsertChunk> chunks;
    InsertChunk chunk;
    qint64 bytes = kStatementBytes;
    for (int i = 0; i < rows.size(); ++i) {
        const qint64 size = rowBytes(rows.at(i));
        // A chunk closes when it holds rowsPerChunk rows or the next row would pass the byte
        // limit; it always takes its first row, even one that alone passes the limit, so no row is
        // skipped. With placeholders 8 (two rows) and five rows: {0,2}, {2,2}, {4,1}.
        if (chunk.count > 0 && (chunk.count == rowsPerChunk || bytes + size > limits.bytes)) {
            chunks << chunk;
            chunk = InsertChunk {i, 0};
            bytes = kStatementBytes;
        }
        ++chunk.count;
        bytes += size;
    }
    // An empty list gives no chunks.
    if (chunk.count > 0)
        chunks << chunk;
    return chunks;
}

Outcome checkRemoteRows(const QList<CatalogueRow> &rows)
{
    // Every cell of every row is checked before anything is written, so one oversize value refuses
    // the whole list.
    for (const CatalogueRow &row : rows) {
        const std::pair<const QString *, QString> cells[] = {
            {&row.edras, QStringLiteral("№ расценки")},
            {&row.nameras, QStringLiteral("Наименование работ")},
            {&row.edizm, QStringLiteral("Ед. изм.")},
            {&row.price, QStringLiteral("Цена")},
        };
        for (const auto &[text, caption] : cells) {
            const Outcome fits = checkTinytext(*text, caption);
            // The first failing cell decides; the refusal names its row's number and the check's
            // message.
            if (fits.isFailed())
                return Outcome::refused(QStringLiteral("Расценка № %1 не записана на сервер, "
                                                       "на сервере ничего не изменилось. %2")
                                            .arg(row.edras, fits.message()));
        }
    }
    return Outcome::ok();
}

QList<CatalogueRow> remoteRowsOf(const ParsedRates &parsed)
{
    QList<CatalogueRow> rows;
    rows.reserve(parsed.rows.size());
    // Only number, name, unit and price are carried over.
    for (const ParsedRates::Row &r : parsed.rows) {
        CatalogueRow row;
        row.edras = r.number;
        row.nameras = r.name;
        row.edizm = r.unit;
        row.price = r.price;
        rows << row;
    }
    return rows;
}

Expected<RemoteCatalogue> RemoteCatalogue::on(RemoteConnection &connection, const QString &userId)
{
    // A refused identifier's outcome is passed on as it is.
    const Expected<QString> table = remoteUserTable(userId);
    if (!table)
        return table.outcome();
    // The database name from the connection settings must pass validDatabase before any statement
    // uses it.
    const QString db = validDatabase(connection.config().database);
    if (db.isEmpty())
        return Outcome::refused(
            QStringLiteral("Имя базы расценок на сервере «%1» недопустимо: допустимы латинские "
                           "буквы, цифры и «_», не более 64 знаков")
                .arg(connection.config().database));
    return RemoteCatalogue(connection, *table, db);
}

// m_bare drops the first and last characters of table, the quotes: "`u1`" gives "u1".
RemoteCatalogue::RemoteCatalogue(RemoteConnection &connection, const QString &table,
                                 const QString &database)
    : m_connection(&connection), m_table(table), m_bare(table.mid(1, table.size() - 2)),
      m_database(database)
{ }

void RemoteCatalogue::use()
{
    // USE selects the database for the rest of the session, so later statements name tables
    // without it.
    run(*m_connection, QStringLiteral("USE ") + m_database);
}

void RemoteCatalogue::prepare()
{
    use();
    // The table is created when missing, then its character set is checked; a table in another set
    // fails with advice to copy the rates again, which recreates it.
    run(*m_connection, kCreate.arg(m_table));
    const Outcome charset = checkRemoteCharset(database(*m_connection), m_bare);
    if (charset.isFailed())
        throw Error(
            ErrorCode::Storage,
            charset.message()
                + QStringLiteral(" Скопируйте расценки на сервер заново: таблица будет создана "
                                 "в нужной кодировке."),
            charset.details());
}

int RemoteCatalogue::count()
{
    return count(m_bare);
}

int RemoteCatalogue::count(const QString &bareName)
{
    QSqlQuery q = run(*m_connection,
                      QStringLiteral("SELECT COUNT(*) FROM `") + bareName + QLatin1Char('`'));
    // An empty result gives 0.
    return q.next() ? q.value(0).toInt() : 0;
}

bool RemoteCatalogue::isEmpty()
{
    QSqlQuery q = run(*m_connection,
                      QStringLiteral("SELECT 1 FROM ") + m_table + QStringLiteral(" LIMIT 1"));
    // LIMIT 1 stops at the first row instead of counting them all.
    return !q.next();
}

QList<CatalogueRow> RemoteCatalogue::rows(const RemoteFilter &filter)
{
    // The filter's condition follows WHERE and its values bind to its ?s.
    QSqlQuery q = run(*m_connection,
                      QStringLiteral("SELECT Rascenka, Name, Edizm, Price FROM ") + m_table
                          + QStringLiteral(" WHERE ") + filter.condition,
                      filter.values);
    QList<CatalogueRow> rows;
    while (q.next()) {
        CatalogueRow row;
        row.edras = q.value(0).toString();
        row.nameras = q.value(1).toString();
        row.edizm = q.value(2).toString();
        row.price = q.value(3).toString();
        rows << row;
    }
    return rows;
}

CatalogueRead RemoteCatalogue::read(const RemoteFilter &filter, bool rebuild)
{
    return RateCatalogue::classify(rows(filter), rebuild);
}

bool RemoteCatalogue::tableExists(const QString &bareName)
{
    // DATABASE() is the one chosen by use, so the table is looked for only there.
    QSqlQuery q = run(*m_connection,
                      QStringLiteral("SELECT 1 FROM information_schema.tables WHERE "
                                     "table_schema = DATABASE() AND table_name = ?"),
                      {bareName});
    return q.next();
}

Outcome RemoteCatalogue::replaceAll(const QList<CatalogueRow> &rows, const InsertLimits &limits,
                                    const std::function<void(int)> &afterChunk)
{
    // Sizes are checked before anything on the server is touched.
    const Outcome fits = checkRemoteRows(rows);
    if (fits.isFailed())
        return fits;
    // The spare names stay within MySQL's 64 characters.
    const QString fresh = m_bare.left(60) + QStringLiteral("_new");
    // With a 64-character bare name, 60 characters plus "_new" or "_old" give 64.
    const QString old = m_bare.left(60) + QStringLiteral("_old");
    const auto quotedName = [](const QString &bare) {
        return QLatin1Char('`') + bare + QLatin1Char('`');
    };

    // USE before anything else: the old order dropped the table first and
    // lost it when the next statement failed. The user table is not made
    // here: the new one takes its place, in the right character set even
    // where the old one was not.
    use();
    // The server-side id of this connection is kept so swapHappened can KILL a statement left
    // running when the rename's answer is lost; 0 when unknown, and then nothing is killed.
    QSqlQuery id = run(*m_connection, QStringLiteral("SELECT CONNECTION_ID()"));
    const qint64 connectionId = id.next() ? id.value(0).toLongLong() : 0;
    // Spare tables left by an interrupted earlier run are dropped before the fresh one is made.
    run(*m_connection, QStringLiteral("DROP TABLE IF EXISTS ") + quotedName(fresh));
    run(*m_connection, QStringLiteral("DROP TABLE IF EXISTS ") + quotedName(old));
    run(*m_connection, kCreate.arg(quotedName(fresh)));

    QSqlDatabase db = database(*m_connection);
    // The inserts share one transaction, so a failing chunk rolls back those already made.
    if (!db.transaction())
        throw Error(ErrorCode::Storage, QStringLiteral("Сервер расценок не начал запись"),
                    db.lastError().text());
    try {
        int written = 0;
        // Each chunk is one multi-row INSERT: "(?,?,?,?)" per row, comma-joined, values bound in
        // row order.
        for (const InsertChunk &chunk : planInsertChunks(rows, limits)) {
            QString sql = QStringLiteral("INSERT INTO ") + quotedName(fresh)
                + QStringLiteral(" (Rascenka, Name, Edizm, Price) VALUES ");
            QVariantList values;
            values.reserve(chunk.count * kColumns);
            for (int i = chunk.first; i < chunk.first + chunk.count; ++i) {
                sql += i == chunk.first ? QStringLiteral("(?,?,?,?)")
                                        : QStringLiteral(",(?,?,?,?)");
                bindRow(values, rows.at(i));
            }
            run(*m_connection, sql, values);
            written += chunk.count;
            // afterChunk gets the running total of rows written: 250, 500, 600 for chunks of 250,
            // 250 and 100.
            if (afterChunk)
                afterChunk(written);
        }
        if (!db.commit())
            throw Error(ErrorCode::Storage, QStringLiteral("Сервер расценок не сохранил запись"),
                        db.lastError().text());
    } catch (const Error &) {
        // A failed rollback is only logged; the original error is rethrown.
        if (!db.rollback())
            qWarning("remote rates: rollback failed: %s", qPrintable(db.lastError().text()));
        throw;
    }

    // A server that keeps going after a bad value (no strict mode) must not
    // pass a short table for a whole one.
    const int stored = count(fresh);
    // On a mismatch only the fresh table is dropped; the user table has not been touched.
    if (stored != rows.size()) {
        run(*m_connection, QStringLiteral("DROP TABLE IF EXISTS ") + quotedName(fresh));
        return Outcome::failed(
            QStringLiteral("Сервер принял %1 расценок из %2; расценки на сервере "
                           "остались прежними")
                .arg(stored)
                .arg(rows.size()));
    }

    // Decides between swapping two names and simply renaming fresh into place.
    const bool replacing = tableExists(m_bare);
    try {
        // One statement swaps both names: no moment without the table.
        if (replacing)
            run(*m_connection,
                QStringLiteral("RENAME TABLE ") + m_table + QStringLiteral(" TO ") + quotedName(old)
                    + QStringLiteral(", ") + quotedName(fresh) + QStringLiteral(" TO ") + m_table);
        else
            run(*m_connection,
                QStringLiteral("RENAME TABLE ") + quotedName(fresh) + QStringLiteral(" TO ")
                    + m_table);
    } catch (const Error &e) {
        // The answer was lost, not necessarily the swap: look again.
        if (!swapHappened(connectionId, fresh, rows.size()))
            throw Error(
                ErrorCode::Storage,
                QStringLiteral("Расценки на сервер не записаны, на сервере остались прежние"),
                e.message() + QStringLiteral(" | ") + e.details());
        // swapHappened found the new table in place and dropped the old one.
        return Outcome::ok();
    }
    // The old rows are dropped only once the swap has gone through.
    if (replacing)
        run(*m_connection, QStringLiteral("DROP TABLE IF EXISTS ") + quotedName(old));
    return Outcome::ok();
}

bool RemoteCatalogue::swapHappened(qint64 connectionId, const QString &fresh, int expected)
{
    // A second connection under a derived name with the same settings, since the first one's state
    // is unknown.
    RemoteConnection again(m_connection->name() + QStringLiteral("-check"));
    again.setConfig(m_connection->config());
    try {
        again.open();
        // check uses this catalogue's table and database names on the new connection.
        RemoteCatalogue check(again, m_table, m_database);
        check.use();
        // A statement still running on the server under the lost connection
        // ends here, one way or the other, before anything is looked at.
        if (connectionId > 0) {
            QSqlQuery kill(database(again));
            // The KILL's result is ignored: the statement may already have ended.
            kill.exec(QStringLiteral("KILL %1").arg(connectionId));
        }
        // Swapped means fresh is gone and the user table holds exactly the expected count, e.g.
        // 600 written and 600 found. Either way the leftover spare, "_old" or fresh, is dropped.
        const bool swapped
            = !check.tableExists(fresh) && check.tableExists(m_bare) && check.count() == expected;
        run(again,
            QStringLiteral("DROP TABLE IF EXISTS `")
                + (swapped ? m_bare.left(60) + QStringLiteral("_old") : fresh) + QLatin1Char('`'));
        return swapped;
    } catch (const Error &) {
        // Any failure of the check counts as not swapped, so replaceAll reports that the old rates
        // remain.
        return false;
    }
}

Outcome RemoteCatalogue::append(const CatalogueRow &row)
{
    // A single row is size-checked as in a full replacement.
    const Outcome fits = checkRemoteRows({row});
    if (fits.isFailed())
        return fits;
    QVariantList values;
    bindRow(values, row);
    run(*m_connection,
        QStringLiteral("INSERT INTO ") + m_table
            + QStringLiteral(" (Rascenka, Name, Edizm, Price) VALUES (?,?,?,?)"),
        values);
    return Outcome::ok();
}

Outcome RemoteCatalogue::update(const CatalogueRow &old, const CatalogueRow &now)
{
    const Outcome fits = checkRemoteRows({now});
    if (fits.isFailed())
        return fits;
    QVariantList values;
    // now binds to the SET placeholders and old to kRowMatch, in that order.
    bindRow(values, now);
    bindRow(values, old);
    QSqlQuery q = run(*m_connection,
                      QStringLiteral("UPDATE ") + m_table
                          + QStringLiteral(" SET Rascenka=?, Name=?, Edizm=?, Price=? WHERE ")
                          + kRowMatch + QStringLiteral(" LIMIT 1"),
                      values);
    // LIMIT 1 changes one copy when duplicates exist. No row affected means old was not found,
    // unless old equals now: the server may count an update that changes nothing as no row
    // affected.
    if (q.numRowsAffected() < 1 && old != now)
        return Outcome::failed(
            QStringLiteral("Расценка № %1 на сервере не найдена: её изменили или "
                           "удалили. Прочитайте расценки заново.")
                .arg(old.edras));
    return Outcome::ok();
}

bool RemoteCatalogue::remove(const CatalogueRow &row)
{
    QVariantList values;
    bindRow(values, row);
    QSqlQuery q = run(*m_connection,
                      QStringLiteral("DELETE FROM ") + m_table + QStringLiteral(" WHERE ")
                          + kRowMatch + QStringLiteral(" LIMIT 1"),
                      values);
    // False when no row matched exactly; of duplicates only one copy goes.
    return q.numRowsAffected() > 0;
}

void RemoteCatalogue::drop()
{
    // USE first, so the drop names the table in the configured database.
    use();
    run(*m_connection, QStringLiteral("DROP TABLE IF EXISTS ") + m_table);
}

qint64 RemoteCatalogue::maxPacket()
{
    QSqlQuery q = run(*m_connection, QStringLiteral("SELECT @@max_allowed_packet"));
    // 0 when the server gives no value; limits then keeps its default.
    return q.next() ? q.value(0).toLongLong() : 0;
}

InsertLimits RemoteCatalogue::limits()
{
    InsertLimits l;
    const qint64 packet = maxPacket();
    // A quarter of the packet leaves room for the protocol's own bytes.
    if (packet > 0)
        l.bytes = std::min(l.bytes, packet / 4);
    return l;
}

} // namespace ruvo
