/*
 * Decides whether a database file from outside can replace a local one, returning a refusal with a
 * Russian message at the first problem. The file's first 16 bytes choose a plain read-only open
 * or, for a cash book with a password, a keyed one. The page count times the page size must then
 * equal the file size, and integrity_check must answer a single ok. Finally, the tables and
 * columns must cover those the program's own CREATE statements make in an in-memory model, less
 * the columns later versions added. Names are compared in lower case throughout.
 */
#include "core/data/DatabaseFileCheck.h"

#include "core/data/DatabaseSchema.h"
#include "core/data/SqliteDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace ruvo {

namespace {

// The 16-byte header, with its final NUL, that a plain SQLite file starts with; an encrypted file
// does not show it.
const QByteArray kSqliteHeader("SQLite format 3\0", 16);

struct Expectation
{
    QString caption; // what the file should have been, in a sentence
    QStringList statements; // the tables as the program creates them
    QSet<QString> required; // tables every version has (lower case)
    QHash<QString, QSet<QString>> added; // table -> columns later versions added (lower case)
};

// Inserts the names as given; every caller passes them already in lower case.
QSet<QString> lower(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *n : names)
        set.insert(QString::fromLatin1(n));
    return set;
}

Expectation expectationOf(DatabaseFileKind kind)
{
    // The customer and object columns the upgrades add when they are missing.
    const QSet<QString> customerAdded = lower({"address", "fax", "okpo", "function", "numroom",
                                               "region", "city", "area", "street", "house"});
    const QSet<QString> objectAdded = lower({"namebuild", "addressbuild"});
    Expectation e;
    switch (kind) {
    case DatabaseFileKind::Parties:
        e.caption = QStringLiteral("базой заказчиков и подрядчиков");
        e.statements = DatabaseSchema::parties();
        e.required = lower({"contractor", "customer", "numdoc", "object"});
        break;
    case DatabaseFileKind::CashBook:
        e.caption = QStringLiteral("кассовой книгой");
        e.statements = DatabaseSchema::cashBook();
        // Tables outside required, such as checks, storage and the requisites, are skipped when
        // the file lacks them.
        e.required = lower({"cash", "customer", "object"});
        // The phone's requisites have no note.
        e.added.insert(QStringLiteral("requisite"), lower({"fax", "okpo", "note"}));
        e.added.insert(QStringLiteral("requisitezak"), lower({"fax", "okpo", "note"}));
        e.added.insert(QStringLiteral("cash"), lower({"cheki"}));
        break;
    }
    // These two apply to both kinds, after either case of the switch.
    e.added.insert(QStringLiteral("customer"), customerAdded);
    e.added.insert(QStringLiteral("object"), objectAdded);
    return e;
}

// Table name (lower case) -> its columns (lower case) and the name as written.
struct Tables
{
    QHash<QString, QSet<QString>> columns;
    QHash<QString, QString> names;
};

Tables tablesOf(SqliteDatabase &db)
{
    Tables t;
    const QueryResult r = db.query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"));
    for (const QStringList &row : r.rows) {
        const QString name = row.value(0);
        QString quotedName = name;
        quotedName.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        QSet<QString> columns;
        for (const QStringList &c :
             db.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(quotedName)).rows)
            columns.insert(c.value(1).toLower());
        t.columns.insert(name.toLower(), columns);
        t.names.insert(name.toLower(), name);
    }
    return t;
}

} // namespace

Expected<bool> checkDatabaseFile(const QString &path, DatabaseFileKind kind,
                                 const QString &password, const QString &shownName)
{
    const QString name = shownName.isEmpty() ? QFileInfo(path).fileName() : shownName;
    const Expectation expected = expectationOf(kind);
    const qint64 size = QFileInfo(path).size();
    // QFileInfo gives 0 for a missing file too, so such a file is refused the same way.
    if (size == 0)
        return Outcome::refused(QStringLiteral("Файл %1 пуст").arg(name));
    QByteArray head;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return Outcome::failed(QStringLiteral("Не удалось прочитать файл %1").arg(name),
                                   f.errorString());
        // A file shorter than the header reads fewer bytes and so is taken as not plain.
        head = f.read(kSqliteHeader.size());
    }

    SqliteDatabase db;
    bool encrypted = false;
    if (head == kSqliteHeader) {
        try {
            db.openReadOnly(path);
        } catch (const Error &e) {
            return Outcome::refused(
                QStringLiteral("Файл %1 повреждён или получен не полностью").arg(name),
                e.message());
        }
    } else {
        // Anything other than a cash book with a password is thrown straight into the catch, so
        // one place builds every refusal for a file without the header.
        const bool withKey = kind == DatabaseFileKind::CashBook && !password.isEmpty();
        try {
            if (!withKey)
                throw Error(ErrorCode::Storage, QStringLiteral("no SQLite header"));
            db.open(path, LockingMode::DriverDefault, password, true);
            encrypted = true;
        } catch (const Error &e) {
            // The key opened the first page, and the rest is broken or cut.
            if (withKey
                && db.lastFailure().driverText == QString::fromUtf8(sqlite3_errstr(SQLITE_CORRUPT)))
                return Outcome::refused(
                    QStringLiteral("Файл %1 повреждён или получен не полностью").arg(name),
                    e.message());
            // Otherwise the key did not fit, or there was no key to try; the wording says which.
            return Outcome::refused(
                withKey ? QStringLiteral(
                              "Файл %1 не является базой данных или зашифрован другим ключом")
                              .arg(name)
                        : QStringLiteral("Файл %1 не является базой данных").arg(name),
                e.message());
        }
    }

    try {
        // A file cut short at a page boundary can still open: its header
        // tells how many pages there should be.
        const qint64 pages = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
        const qint64 pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        // Example: a page size of 4096 and a page count of 10 need exactly 40960 bytes, so 40000
        // or 45000 are refused. A page size of 0 or less is refused too.
        if (pageSize <= 0 || pages * pageSize != size)
            return Outcome::refused(
                QStringLiteral("Файл %1 получен не полностью").arg(name),
                QStringLiteral("%1 bytes, %2 pages of %3").arg(size).arg(pages).arg(pageSize));
        const QueryResult integrity = db.query(QStringLiteral("PRAGMA integrity_check"));
        if (integrity.rows.size() != 1 || integrity.rows.first().value(0) != QLatin1String("ok")) {
            QStringList problems;
            // Only the first ten problems go into the details.
            for (int i = 0; i < integrity.rows.size() && i < 10; ++i)
                problems << integrity.rows.at(i).value(0);
            return Outcome::refused(QStringLiteral("Файл %1 повреждён").arg(name),
                                    problems.join(QLatin1Char('\n')));
        }

        SqliteDatabase model;
        // Running the program's own statements in memory gives the expected columns in the same
        // form that tablesOf reads from the file.
        model.open(QStringLiteral(":memory:"));
        for (const QString &statement : expected.statements)
            model.exec(statement);
        const Tables wanted = tablesOf(model);
        const Tables have = tablesOf(db);
        QStringList order = wanted.names.keys();
        // Sorted so that the table named in a refusal does not depend on hash order.
        std::sort(order.begin(), order.end());
        for (const QString &table : order) {
            if (!have.columns.contains(table)) {
                // Only tables in required refuse the file when missing.
                if (!expected.required.contains(table))
                    continue; // made on opening, like in any older file
                return Outcome::refused(
                    QStringLiteral("Файл %1 не является %2: в нём нет таблицы %3")
                        .arg(name, expected.caption, wanted.names.value(table)));
            }
            const QSet<QString> &own = have.columns.value(table);
            const QSet<QString> added = expected.added.value(table);
            QStringList missing;
            // A column counts as missing only when the file lacks it and it is not among the
            // columns later versions add. For example, a cash table without cheki passes, but one
            // without note is refused.
            for (const QString &column : wanted.columns.value(table)) {
                if (!own.contains(column) && !added.contains(column))
                    missing << column;
            }
            if (!missing.isEmpty()) {
                // Sorted so the message lists columns in a stable order.
                std::sort(missing.begin(), missing.end());
                return Outcome::refused(
                    QStringLiteral("Файл %1 не является %2: в таблице %3 нет столбцов %4")
                        .arg(name, expected.caption, have.names.value(table),
                             missing.join(QStringLiteral(", "))));
            }
        }
    } catch (const Error &e) {
        // Any query failure during these checks is reported as damage.
        return Outcome::refused(QStringLiteral("Файл %1 повреждён").arg(name), e.message());
    }
    // true only when the file opened with the key.
    return encrypted;
}

} // namespace ruvo
