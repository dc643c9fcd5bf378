/*
 * Keeps one user's file table on a MySQL server through a named Qt SQL connection that the calling
 * thread already holds open. Every public operation except packetLimit first runs use(), which
 * stops early when the table name could not be obtained and otherwise switches to the configured
 * database. Values are always bound to placeholders, while table and column names are joined into
 * the statement text. prepare() creates or upgrades the table, including the kRowId key column
 * that list, read and upload select, so it has to run before them. removeAll drops the table and
 * calls prepare again.
 */
#include "core/online/RemoteFileStore.h"

#include "core/online/RemoteSql.h"
#include "office/Error.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace ruvo {

namespace {

// The key each row gets on the server, beside the columns of the file table.
constexpr char kRowId[] = "ruvo_id";

// Room for the statement text and the other columns in the packet.
constexpr qint64 kStatementRoom = 64 * 1024;

// The columns are NOT NULL, and Qt binds a null QString as NULL.
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

QString megabytes(qint64 bytes)
{
    // Formats with one decimal and the Russian decimal comma, to fit the Russian messages: for
    // example 16777215 bytes is 15.99999 MiB and prints as 16,0.
    return QLocale(QLocale::Russian).toString(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// A row by name and time, and by its key when known.
QString rowCondition(qint64 id)
{
    // With an id of 0 or below, the condition matches by name and time alone and can touch several
    // rows. A positive id adds the key as a third placeholder, and rowValues must supply the
    // values in the same order.
    return id > 0 ? QStringLiteral(" WHERE name=? and data=? and %1=?").arg(QLatin1String(kRowId))
                  : QStringLiteral(" WHERE name=? and data=?");
}

QVariantList rowValues(const QString &name, const QString &data, qint64 id)
{
    QVariantList values {name, data};
    // The id is bound only when rowCondition added its placeholder; both test id > 0, so the
    // placeholder and value counts stay equal.
    if (id > 0)
        values << id;
    return values;
}

} // namespace

QString remoteFileTime(const QDateTime &time)
{
    // The time is kept only to the second, so two uploads within one second get the same text.
    return time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// The table name is resolved once here. A failure is kept in m_table and returned by use() on
// every later call instead of being thrown.
RemoteFileStore::RemoteFileStore(const QString &connectionName, const QString &databaseName,
                                 const QString &userId)
    : m_connection(connectionName), m_database(databaseName), m_table(remoteUserTable(userId))
{ }

// Prepares the statement, binds the values by position in list order, and runs it. A failure
// returns the driver's error text together with the statement. The connection is looked up by name
// and is not opened here.
Outcome RemoteFileStore::exec(const QString &statement, const QVariantList &values)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.prepare(statement))
        return Outcome::failed(q.lastError().text(), statement);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return Outcome::failed(q.lastError().text(), statement);
    return Outcome::ok();
}

Outcome RemoteFileStore::use()
{
    if (!m_table)
        return m_table.outcome();
    const QString db = m_database;
    // An empty name fails. The loop lets through only ASCII letters, digits and underscore: the
    // unicode() < 128 test rejects the non-ASCII letters that isLetterOrNumber accepts.
    bool safe = !db.isEmpty();
    for (const QChar c : db)
        safe = safe && (c.isLetterOrNumber() || c == u'_') && c.unicode() < 128;
    if (!safe)
        return Outcome::refused(
            QStringLiteral("Имя базы данных «%1» на сервере не годится").arg(db));
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // A database name cannot be a bound parameter, so it is joined into the text, between
    // backticks, only after the check above.
    if (!q.exec(QStringLiteral("USE `%1`;").arg(db)))
        return Outcome::failed(q.lastError().text());
    return Outcome::ok();
}

Outcome RemoteFileStore::prepare()
{
    if (Outcome o = use(); !o.succeeded())
        return o;
    // Dereferencing is valid because use() has already returned a failure when m_table held no
    // name.
    const QString &table = *m_table;
    if (Outcome o
        = exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table
               + QStringLiteral(" (data tinytext NOT NULL, name tinytext NOT NULL, type tinytext "
                                "NOT NULL, datefile tinytext NOT NULL, address tinytext NOT NULL, "
                                "user tinytext NOT NULL,  file mediumblob NOT NULL) "
                                "CHARACTER SET utf8mb4;"));
        !o.succeeded())
        return o;
    // Tables of older versions lack the last three text columns.
    QSqlQuery probe(QSqlDatabase::database(m_connection, false));
    // Each of the three columns is then probed on its own, so a partly upgraded table gets only
    // the columns it lacks.
    if (!probe.exec(QStringLiteral("SELECT address FROM ") + table + QStringLiteral(" WHERE 1"))) {
        for (const char *column : {"datefile", "address", "user"}) {
            QSqlQuery q(QSqlDatabase::database(m_connection, false));
            // One that is there already is left as it is.
            if (q.exec(
                    QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(QLatin1String(column), table)))
                continue;
            // The first column that cannot be added stops the upgrade and returns its failure;
            // columns added before it stay.
            if (Outcome o = exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 tinytext NOT NULL;")
                                     .arg(table, QLatin1String(column)));
                !o.succeeded())
                return o;
        }
    }
    // Name and upload time may repeat (two uploads within one second), so an
    // upload finds its own row again by a key of its own. Other programs
    // name their columns and never see it.
    QSqlQuery hasId(QSqlDatabase::database(m_connection, false));
    // LIMIT 0 only tests that the column exists and reads no rows.
    if (!hasId.exec(
            QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(QLatin1String(kRowId), table))) {
        // As the column is added, AUTO_INCREMENT with PRIMARY KEY numbers the rows already in the
        // table, so old rows also get a positive key that read and remove can use.
        if (Outcome o = exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 BIGINT UNSIGNED NOT NULL "
                                            "AUTO_INCREMENT PRIMARY KEY;")
                                 .arg(table, QLatin1String(kRowId)));
            !o.succeeded())
            return o;
    }
    // checkRemoteCharset can throw Error as well as return a failed outcome; both become an
    // outcome here.
    try {
        // mid(1, size - 2) cuts one character off each end of the table name: a five-character
        // text `abc` is passed as abc.
        const Outcome charset = checkRemoteCharset(QSqlDatabase::database(m_connection, false),
                                                   table.mid(1, table.size() - 2));
        // A failed check is returned as refused, with the checker's message followed by advice for
        // the user.
        if (charset.isFailed())
            return Outcome::refused(
                charset.message()
                + QStringLiteral(" Файлы с русскими именами на сервер не записать: "
                                 "обратитесь к администратору сервера."));
    } catch (const Error &e) {
        return Outcome::fromError(e);
    }
    return Outcome::ok();
}

Expected<QList<RemoteFileEntry>> RemoteFileStore::list(RemoteFileKind kind,
                                                       const QString &filterKey)
{
    if (Outcome o = use(); !o.succeeded())
        return o;
    // The key is read as the fifth column so that each entry can later address its own row.
    QString sql
        = QStringLiteral("SELECT data,name,type,address,%1 FROM ").arg(QLatin1String(kRowId))
        + *m_table;
    QVariantList values;
    QStringList conditions;
    const QStringList types = remoteFileKindTypes(kind);
    // When the kind yields no types, no type condition is added and rows of every type are listed.
    if (!types.isEmpty()) {
        QStringList any;
        for (const QString &t : types) {
            any << QStringLiteral("type=?");
            values << t;
        }
        // The alternatives are put in parentheses so that a following address condition applies to
        // all of them: (type=? or type=?) and address=?.
        conditions << QLatin1Char('(') + any.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    // A blank or whitespace-only key adds no address condition. Any other key, once trimmed, must
    // match the stored address exactly.
    const QString key = filterKey.trimmed();
    if (!key.isEmpty()) {
        conditions << QStringLiteral("address=?");
        values << key;
    }
    // WHERE 1 keeps the statement valid when no condition was added.
    sql += conditions.isEmpty()
        ? QStringLiteral(" WHERE 1")
        : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" and "));
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return Outcome::failed(q.lastError().text(), sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return Outcome::failed(q.lastError().text(), sql);
    QList<RemoteFileEntry> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                     q.value(3).toString(), q.value(4).toLongLong()});
    return rows;
}

Expected<RemoteFileRecord> RemoteFileStore::read(const QString &name, const QString &data,
                                                 qint64 id)
{
    if (Outcome o = use(); !o.succeeded())
        return o;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // This column order fixes the indexes read below: 4 datefile, 5 user, 6 file, 7 key.
    const QString sql = QStringLiteral("SELECT data,name,type,address,datefile,user,file,%1 FROM ")
                            .arg(QLatin1String(kRowId))
        + *m_table + rowCondition(id);
    if (!q.prepare(sql))
        return Outcome::failed(q.lastError().text(), sql);
    for (const QVariant &v : rowValues(name, data, id))
        q.addBindValue(v);
    if (!q.exec())
        return Outcome::failed(q.lastError().text(), sql);
    // Without an id, when several rows share the name and time, only the first row the server
    // returns is read.
    if (!q.next())
        return Outcome::refused(
            QStringLiteral("Файл %1 (%2) на сервере не найден").arg(name, data));
    RemoteFileRecord r;
    r.entry = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
               q.value(3).toString(), q.value(7).toLongLong()};
    r.dateFile = q.value(4).toString();
    r.user = q.value(5).toString();
    r.content = q.value(6).toByteArray();
    return r;
}

Expected<qint64> RemoteFileStore::packetLimit()
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // No use() call is needed, since a server variable involves no table. A query that runs but
    // returns no row is also reported as failed.
    if (!q.exec(QStringLiteral("SELECT @@max_allowed_packet")) || !q.next())
        return Outcome::failed(q.lastError().text());
    return q.value(0).toLongLong();
}

Outcome RemoteFileStore::upload(const RemoteFileUpload &file)
{
    // Each text is checked against the tinytext length, and its caption names the field in the
    // refusal message.
    const std::pair<QString, QString> texts[] = {{file.name, QStringLiteral("Имя файла")},
                                                 {file.address, QStringLiteral("Заказчик")},
                                                 {file.type, QStringLiteral("Тип файла")},
                                                 {file.user, QStringLiteral("Пользователь")}};
    for (const auto &[text, caption] : texts) {
        if (Outcome o = checkTinytext(text, caption); !o.succeeded())
            return o;
    }
    if (Outcome o = use(); !o.succeeded())
        return o;
    const qint64 size = file.content.size();
    if (file.withContent) {
        // A blob longer than the column or the packet would be cut short
        // without a word; the user learns it now, before anything is sent.
        const Expected<qint64> packet = packetLimit();
        if (!packet)
            return packet.outcome();
        // The blob gets what the packet leaves after kStatementRoom, but never more than the
        // column holds. For example, a 16 MiB packet leaves 16777216 - 65536 = 16711680 bytes;
        // this is below kColumnLimit, so it becomes the limit.
        const qint64 limit = qMin(kColumnLimit, *packet - kStatementRoom);
        if (size > limit)
            return Outcome::refused(
                QStringLiteral(
                    "Файл %1 слишком большой для сервера: %2 МБ, допустимо не более %3 МБ")
                    .arg(file.name, megabytes(size), megabytes(limit)));
    }
    const QString &table = *m_table;
    // A picture's row carries an empty blob: `file` has no default, and a
    // strict server refuses a row without it.
    QSqlQuery insert(QSqlDatabase::database(m_connection, false));
    const QString statement
        = QStringLiteral("INSERT INTO ") + table
        + QStringLiteral(
              " (data, name, type, datefile, user, address, file) values (?,?,?,?,?,?,?);");
    if (!insert.prepare(statement))
        return Outcome::failed(insert.lastError().text(), statement);
    for (const QVariant &v :
         {text(file.data), text(file.name), text(file.type), text(file.dateFile), text(file.user),
          text(file.address),
          QVariant(file.withContent && !file.content.isNull() ? file.content : QByteArray(""))})
        insert.addBindValue(v);
    if (!insert.exec())
        return Outcome::failed(insert.lastError().text(), statement);
    // A row without content is not checked afterwards, because there is no length to compare.
    if (!file.withContent)
        return Outcome::ok();
    // The inserted row's AUTO_INCREMENT key is the one way back to exactly this row.
    const QVariant id = insert.lastInsertId();
    if (!id.isValid() || id.toLongLong() <= 0)
        return Outcome::failed(
            QStringLiteral("Файл %1 сохранён на сервере, но проверить его не удалось")
                .arg(file.name),
            QStringLiteral("no id for the inserted row"));
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // The result of prepare is kept and tested together with exec and next. A failed prepare
    // therefore skips exec by short-circuit.
    const bool read = q.prepare(
        QStringLiteral("SELECT LENGTH(file) FROM %1 WHERE %2=?").arg(table, QLatin1String(kRowId)));
    q.addBindValue(id);
    if (!read || !q.exec() || !q.next())
        return Outcome::failed(q.lastError().text());
    const qint64 stored = q.value(0).toLongLong();
    // Equal lengths count as a whole upload; the bytes themselves are not compared.
    if (stored == size)
        return Outcome::ok();
    // Only this upload's row goes: another file of the same name and second
    // stays.
    const Outcome removed
        = exec(QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(table, QLatin1String(kRowId)), {id});
    // When the delete fails, the message gives both byte counts, and the delete's own error text
    // goes along as the second part.
    if (!removed.succeeded())
        return Outcome::failed(
            QStringLiteral(
                "Файл %1 сохранён на сервере не полностью (%2 байт из %3), удалить его не удалось")
                .arg(file.name)
                .arg(stored)
                .arg(size),
            removed.message());
    // Even after the partial row is removed, the upload is reported as failed.
    return Outcome::failed(
        QStringLiteral(
            "Файл %1 сохранён на сервере не полностью (%2 байт из %3) и удалён с сервера")
            .arg(file.name)
            .arg(stored)
            .arg(size));
}

Outcome RemoteFileStore::remove(const QString &name, const QString &data, qint64 id)
{
    if (Outcome o = use(); !o.succeeded())
        return o;
    // Without an id, every row of that name and time is deleted. Matching no row still succeeds,
    // because exec only checks that the statement ran.
    return exec(QStringLiteral("DELETE FROM ") + *m_table + rowCondition(id),
                rowValues(name, data, id));
}

Outcome RemoteFileStore::removeAll()
{
    if (Outcome o = use(); !o.succeeded())
        return o;
    // Between the DROP and the prepare call there is no table. If prepare then fails, its outcome
    // is returned and the table stays missing.
    if (Outcome o = exec(QStringLiteral("DROP TABLE ") + *m_table + QLatin1Char(';'));
        !o.succeeded())
        return o;
    return prepare();
}

} // namespace ruvo
