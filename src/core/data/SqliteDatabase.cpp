/*
 * Wraps a raw SQLite handle from the SQLCipher build. A read-write opening makes secret databases
 * owner-only, applies an optional key with its cipher settings and a locking mode, and reads the
 * schema at once. A read-only opening can get past a leftover hot journal. Every statement goes
 * through run(), which refuses multi-statement text, binds parameters by type and hands rows over
 * as text. A failure records its kind and any system error in m_failure, then throws Error with
 * the file name and the driver's text. Transaction and runBatch group statements, and backupTo
 * copies the open database page by page.
 */
#include "core/data/SqliteDatabase.h"

#include "core/common/ScratchFolder.h"
#include "core/common/SqlText.h"
#include "core/common/WordMatch.h"
#include "core/common/WorkPaths.h"
#include "core/data/SqliteWriteFaults.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <sqlcipher/sqlite3.h>

namespace ruvo {

namespace {

// Finalizes the statement on every exit from run(), a throw included; finalizing a null statement
// does nothing in SQLite.
struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Checks the text left after the first statement. Whitespace and semicolons pass, so "SELECT 1;;"
// counts as one statement, but a trailing comment does not pass.
bool onlyBlanks(const char *p)
{
    for (; *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';')
            return false;
    }
    return true;
}

SqliteFailure::Kind failureKind(int rc)
{
    // Extended codes are cut down to their primary code, so every variant of SQLITE_CORRUPT counts
    // as Damaged. Anything not listed here, I/O errors included, is Other.
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return SqliteFailure::Kind::Busy;
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        return SqliteFailure::Kind::NoAccess;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return SqliteFailure::Kind::Damaged;
    default:
        return SqliteFailure::Kind::Other;
    }
}

std::string_view textArgument(sqlite3_value *v)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return t ? std::string_view(t, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

// word_match(text, word): the word filter's rule inside a query. The folded
// word is kept with the statement, so each row folds only its own text.
void wordMatch(sqlite3_context *context, int, sqlite3_value **args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    // Auxiliary data on argument 1 lasts while that argument stays the same constant within one
    // statement, so the word is folded once for all rows.
    auto *word = static_cast<std::string *>(sqlite3_get_auxdata(context, 1));
    if (!word) {
        auto *w = new std::string;
        WordMatch::appendFoldedUtf8(textArgument(args[1]), *w);
        sqlite3_set_auxdata(context, 1, w, [](void *p) { delete static_cast<std::string *>(p); });
        word = static_cast<std::string *>(sqlite3_get_auxdata(context, 1));
        if (!word) { // SQLite could not keep it and has freed it
            std::string once;
            WordMatch::appendFoldedUtf8(textArgument(args[1]), once);
            std::string text;
            WordMatch::appendFoldedUtf8(textArgument(args[0]), text);
            sqlite3_result_int(context, text.find(once) != std::string::npos);
            return;
        }
    }
    // One buffer per thread, cleared and refilled for each row, avoids an allocation per call. The
    // result is 1 when the folded word occurs anywhere in the folded text.
    thread_local std::string text;
    text.clear();
    WordMatch::appendFoldedUtf8(textArgument(args[0]), text);
    sqlite3_result_int(context, text.find(*word) != std::string::npos);
}

} // namespace

QString QueryResult::value(qsizetype row, const QString &name) const
{
    // An unknown column, a row out of range, or a row shorter than the column list all give a null
    // string.
    const int c = column(name);
    if (c < 0 || row < 0 || row >= rows.size())
        return QString();
    return rows.at(row).value(c);
}

SqliteDatabase::SqliteDatabase() = default;

SqliteDatabase::~SqliteDatabase()
{
    close();
}

// The handle and the scratch copy pass to the new object; the source's handle is cleared so its
// destructor closes nothing.
SqliteDatabase::SqliteDatabase(SqliteDatabase &&other) noexcept
    : m_db(other.m_db), m_path(std::move(other.m_path)), m_failure(std::move(other.m_failure)),
      m_copy(std::move(other.m_copy))
{
    other.m_db = nullptr;
}

SqliteDatabase &SqliteDatabase::operator=(SqliteDatabase &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = other.m_db;
        m_path = std::move(other.m_path);
        m_failure = std::move(other.m_failure);
        m_copy = std::move(other.m_copy);
        other.m_db = nullptr;
    }
    return *this;
}

// Always throws. The kind comes from the handle's last code. A full disk is recorded as ENOSPC and
// an I/O error as the system errno, so callers can tell a failed write. The message reads
// "file.db: what (driver text)".
void SqliteDatabase::fail(const QString &what) const
{
    const QString driver = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
    m_failure = {m_db ? failureKind(sqlite3_errcode(m_db)) : SqliteFailure::Kind::Other, driver};
    if (m_db && (sqlite3_errcode(m_db) & 0xFF) == SQLITE_FULL)
        m_failure.writeError = ENOSPC;
    else if (m_db && (sqlite3_errcode(m_db) & 0xFF) == SQLITE_IOERR)
        m_failure.writeError = sqlite3_system_errno(m_db);
    throw Error(
        ErrorCode::Storage,
        QStringLiteral("%1: %2%3")
            .arg(QFileInfo(m_path).fileName(), what,
                 driver.isEmpty() ? QString() : QStringLiteral(" (") + driver + QLatin1Char(')')));
}

QStringList cipherSettingStatements(const QString &schema)
{
    const QString prefix = QStringLiteral("PRAGMA ") + schema + QLatin1Char('.');
    // A library that knows the compatibility switch gets it first; one that
    // does not ignores it and the two names it does not know either.
    return {prefix + QStringLiteral("cipher_compatibility = 3"),
            prefix + QStringLiteral("cipher_page_size = 1024"),
            prefix + QStringLiteral("kdf_iter = 64000"),
            prefix + QStringLiteral("cipher_hmac_algorithm = HMAC_SHA1"),
            prefix + QStringLiteral("cipher_kdf_algorithm = PBKDF2_HMAC_SHA1")};
}

void SqliteDatabase::open(const QString &path, LockingMode mode, const QString &key, bool mustExist,
                          bool honourWriteFaults)
{
    close();
    m_path = path;
    // A file that must exist but is missing is refused as NoAccess before the engine is called, so
    // nothing gets created.
    if (mustExist && !QFileInfo::exists(path)) {
        m_failure = {SqliteFailure::Kind::NoAccess, QString()};
        throw Error(ErrorCode::Storage, QStringLiteral("Файл не найден: %1").arg(path));
    }
    // Made empty first, readable by its owner only: the engine takes an
    // empty file for a new database and keeps its mode for its journals.
    if (!mustExist && WorkPaths::holdsSecrets(path) && !QFileInfo::exists(path)) {
        // With O_EXCL, a file that appeared in the meantime is neither created nor changed here.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    } else if (WorkPaths::holdsSecrets(path)) {
        // One made by an older version or copied in with the usual mode is
        // closed to other users now.
        struct stat st
        {
        };
        const QByteArray native = QFile::encodeName(path);
        // Only a regular file with a group or other bit set is changed; mode 0664 becomes 0600. A
        // failed chmod is logged and the opening goes on.
        if (::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0
            && ::chmod(native.constData(), st.st_mode & 0700) != 0)
            qWarning().noquote() << "cannot make" << path
                                 << "private:" << QString::fromLocal8Bit(std::strerror(errno));
    }
    // The busy handler waits up to 5 s for another process's lock; the write-fault VFS is used
    // only when asked for.
    openFile(path, SQLITE_OPEN_READWRITE | (mustExist ? 0 : SQLITE_OPEN_CREATE), 5000,
             honourWriteFaults ? writeFaultVfsName() : nullptr);
    try {
        if (!key.isEmpty()) {
            exec(QStringLiteral("PRAGMA key = ") + quoted(key));
            for (const QString &setting : cipherSettingStatements())
                query(setting);
        }
        // A scratch copy is thrown away: waiting for the disk buys nothing.
        if (ScratchFolder::holds(path))
            query(QStringLiteral("PRAGMA synchronous = OFF"));
        if (mode == LockingMode::Normal)
            query(QStringLiteral("PRAGMA locking_mode = NORMAL"));
        else if (mode == LockingMode::Exclusive)
            query(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        // The engine opens lazily: read the schema now so that a damaged or
        // encrypted file is reported here and not at some later statement.
        query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const Error &) {
        close();
        throw;
    }
}

void SqliteDatabase::openReadOnly(const QString &path, HotJournal hot)
{
    close();
    m_path = path;
    // A check of a file the user picked should not keep them waiting long.
    openFile(path, SQLITE_OPEN_READONLY, 1000);
    try {
        query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        return;
    } catch (const Error &) {
        // SQLITE_READONLY_ROLLBACK means a hot journal needs playing back, which a read-only
        // handle cannot do; every other failure is rethrown.
        const bool hotJournal = sqlite3_extended_errcode(m_db) == SQLITE_READONLY_ROLLBACK;
        close();
        if (!hotJournal)
            throw;
    }
    const QFileInfo file(path);
    bool rolledBack = false;
    if (hot == HotJournal::RollBack && file.isWritable()
        && QFileInfo(file.absolutePath()).isWritable()) {
        // Reading the schema read-write plays the journal back; where that
        // is refused after all, the copy is played back instead.
        try {
            // Opening read-write with mustExist runs the schema read, which plays the journal back
            // in place; this needs both the file and its folder to be writable. The writer closes
            // at the end of this block, before the read-only reopen.
            SqliteDatabase writer;
            writer.open(path, LockingMode::DriverDefault, {}, true);
            rolledBack = true;
        } catch (const Error &) { }
    }
    m_path = path;
    // Without playback in place, the original and its journal stay untouched and a copy is read
    // instead.
    if (rolledBack)
        openFile(path, SQLITE_OPEN_READONLY, 1000);
    else
        openRolledBackCopy(path);
    try {
        query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const Error &) {
        close();
        throw;
    }
}

void SqliteDatabase::openRolledBackCopy(const QString &path)
{
    // The scratch folder holds the copy. Once moved into m_copy at the end, it lasts as long as
    // this connection, and close() releases it.
    auto scratch = std::make_unique<ScratchFolder>();
    if (!scratch->isValid())
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Не удалось открыть базу данных %1: нет временной папки (%2)")
                        .arg(path, scratch->errorString()));
    const QString copy = scratch->filePath(QFileInfo(path).fileName());
    // The database and its -journal are copied side by side under the same name, so the engine
    // finds the journal beside the copy.
    for (const QString &suffix : {QString(), QStringLiteral("-journal")}) {
        QFile part(path + suffix);
        if (!part.copy(copy + suffix))
            throw Error(ErrorCode::Storage,
                        QStringLiteral("Не удалось скопировать файл %1 (%2)")
                            .arg(part.fileName(), part.errorString()));
    }
    SqliteDatabase writer;
    // Opening the copy read-write plays its journal back; the copy is then reopened read-only.
    writer.open(copy, LockingMode::DriverDefault, {}, true);
    writer.close();
    openFile(copy, SQLITE_OPEN_READONLY, 1000);
    // The move happens only after success; on any throw above, the local pointer releases the
    // scratch folder.
    m_copy = std::move(scratch);
}

void SqliteDatabase::openFile(const QString &path, int flags, int busyTimeoutMs, const char *vfs)
{
    sqlite3 *db = nullptr;
    // The engine may return a handle even when opening fails, so the handle is stored first and
    // close() frees it once its message has been read.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, vfs);
    m_db = db;
    if (rc != SQLITE_OK) {
        const QString driver = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        m_failure = {failureKind(db ? sqlite3_errcode(db) : rc), driver};
        close();
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Не удалось открыть базу данных %1 (%2)").arg(path, driver));
    }
    // Every handle opened here gets the busy timeout and the two-argument word_match function,
    // marked deterministic.
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    sqlite3_create_function_v2(m_db, WordMatch::kSqlFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               nullptr, &wordMatch, nullptr, nullptr, nullptr);
}

void SqliteDatabase::close()
{
    if (m_db) {
        // close_v2 defers the real close while any statements remain unfinalized.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_copy.reset();
}

QueryResult SqliteDatabase::query(const QString &sql, const QVariantList &params)
{
    QueryResult result;
    run(sql, params, &result.columns, [&](const QStringList &row) { result.rows << row; });
    return result;
}

void SqliteDatabase::queryEach(const QString &sql, const QVariantList &params,
                               const std::function<void(const QStringList &row)> &row)
{
    run(sql, params, nullptr, row);
}

void SqliteDatabase::run(const QString &sql, const QVariantList &params, QStringList *columns,
                         const std::function<void(const QStringList &row)> &onRow)
{
    if (!m_db)
        throw Error(ErrorCode::Storage,
                    QStringLiteral("%1: соединение закрыто").arg(QFileInfo(m_path).fileName()));
    const QByteArray utf8 = sql.toUtf8();
    Statement st;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &st.stmt, &tail) != SQLITE_OK)
        fail(QStringLiteral("ошибка в запросе «%1»").arg(sql));
    // Only the first statement is compiled, so "DELETE FROM a; DELETE FROM b" is refused before
    // either one runs.
    if (tail && !onlyBlanks(tail))
        throw Error(ErrorCode::Storage,
                    QStringLiteral("%1: в запросе больше одного оператора: «%2»")
                        .arg(QFileInfo(m_path).fileName(), sql));
    // Returning here means nothing runs and no column names are filled in.
    if (!st.stmt) // blank text
        return;
    // Parameters bind by position from 1. Int, LongLong, UInt and Bool bind as 64-bit integers,
    // Double as real, QByteArray as blob, and anything else as text. SQLITE_TRANSIENT makes SQLite
    // copy b and t, which die at the end of their branch.
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(st.stmt, i + 1);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                   || v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Bool) {
            rc = sqlite3_bind_int64(st.stmt, i + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(st.stmt, i + 1, v.toDouble());
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(st.stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(st.stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            fail(QStringLiteral("ошибка параметра %1").arg(i + 1));
    }
    // Column names are read before the first step, so a query that returns no rows still reports
    // them.
    const int ncol = sqlite3_column_count(st.stmt);
    if (columns) {
        columns->reserve(ncol);
        for (int c = 0; c < ncol; ++c)
            *columns << QString::fromUtf8(sqlite3_column_name(st.stmt, c));
    }
    QStringList row;
    for (;;) {
        const int rc = sqlite3_step(st.stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail(QStringLiteral("ошибка при выполнении «%1»").arg(sql));
        // The row list is reused, so the reference onRow receives is valid only during that call.
        row.clear();
        row.reserve(ncol);
        for (int c = 0; c < ncol; ++c) {
            // Every value comes back as text: NULL as a null string, numbers in SQLite's text
            // form, and blobs as their bytes read as UTF-8.
            const unsigned char *text = sqlite3_column_text(st.stmt, c);
            if (!text)
                row << QString();
            else
                row << QString::fromUtf8(reinterpret_cast<const char *>(text),
                                         sqlite3_column_bytes(st.stmt, c));
        }
        onRow(row);
    }
}

void SqliteDatabase::exec(const QString &sql, const QVariantList &params)
{
    query(sql, params);
}

QString SqliteDatabase::scalar(const QString &sql, const QVariantList &params)
{
    const QueryResult r = query(sql, params);
    if (r.rows.isEmpty() || r.rows.first().isEmpty())
        return QString();
    return r.rows.first().first();
}

qint64 SqliteDatabase::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int SqliteDatabase::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool SqliteDatabase::tableExists(const QString &table)
{
    // A found table returns its name, which is never null, so isNull shows that the table is
    // absent.
    return !scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"),
                   {table})
                .isNull();
}

QStringList SqliteDatabase::columnNames(const QString &table)
{
    if (!isSafeIdentifier(table))
        throw Error(ErrorCode::Storage, QStringLiteral("Недопустимое имя таблицы: %1").arg(table));
    const QueryResult r = query(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    QStringList names;
    // Field 1 of table_info is the column name; a missing table gives no rows and so an empty
    // list.
    for (const QStringList &row : r.rows)
        names << row.value(1);
    return names;
}

void SqliteDatabase::setDurability(Durability durability)
{
    // A per-connection setting that lasts until the handle closes. Working copies and scratch
    // files skip waiting for the disk; all others wait fully.
    query(durability == Durability::Rebuilt || ScratchFolder::holds(m_path)
              ? QStringLiteral("PRAGMA synchronous = OFF")
              : QStringLiteral("PRAGMA synchronous = FULL"));
}

void SqliteDatabase::backupTo(const QString &destPath, Durability durability) const
{
    if (!m_db)
        throw Error(ErrorCode::Storage,
                    QStringLiteral("%1: соединение закрыто").arg(QFileInfo(m_path).fileName()));
    // The destination is opened with the default file system, not the write-fault one, and the
    // backup replaces its whole content.
    sqlite3 *dest = nullptr;
    if (sqlite3_open_v2(destPath.toUtf8().constData(), &dest,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        const QString driver = dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QString();
        sqlite3_close_v2(dest);
        m_failure = {SqliteFailure::Kind::Other, driver};
        throw Error(ErrorCode::Storage,
                    QStringLiteral("Не удалось создать файл %1 (%2)").arg(destPath, driver));
    }
    if (durability == Durability::Rebuilt || ScratchFolder::holds(destPath))
        sqlite3_exec(dest, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_backup *b = sqlite3_backup_init(dest, "main", m_db, "main");
    int rc = SQLITE_ERROR;
    if (b) {
        // A step of -1 copies every page at once; a failed init leaves rc at SQLITE_ERROR.
        rc = sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
    }
    const QString driver = QString::fromUtf8(sqlite3_errmsg(dest));
    sqlite3_close_v2(dest);
    if (rc != SQLITE_DONE) {
        m_failure = {SqliteFailure::Kind::Other, driver};
        throw Error(
            ErrorCode::Storage,
            QStringLiteral("Не удалось скопировать базу данных в %1 (%2)").arg(destPath, driver));
    }
}

Transaction::Transaction(SqliteDatabase &db) : m_db(db)
{
    m_db.exec(QStringLiteral("BEGIN"));
}

// Runs on every exit, thrown or not, so everything after BEGIN is undone unless commit()
// succeeded.
Transaction::~Transaction()
{
    // After a full disk the engine may have rolled back already: a second
    // ROLLBACK would only fail and say so.
    if (!m_done && m_db.handle() && !sqlite3_get_autocommit(m_db.handle())) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (const Error &e) {
            // Nothing more can be done here; the engine rolls back on close.
            qWarning("%s", qPrintable(e.message()));
        }
    }
}

void Transaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    // Set only after COMMIT succeeds, so a failed COMMIT leaves the rollback to the destructor.
    m_done = true;
}

// VACUUM cannot run inside a transaction. Any statement that is exactly VACUUM, with or without a
// semicolon, is held back and run once after the commit. For example, ["INSERT …", "VACUUM;",
// "UPDATE …"] runs INSERT and UPDATE in one transaction, then a single VACUUM.
void runBatch(SqliteDatabase &db, const QStringList &statements, bool vacuumAfter)
{
    {
        Transaction t(db);
        for (const QString &s : statements) {
            if (s.trimmed().compare(QLatin1String("VACUUM;"), Qt::CaseInsensitive) == 0
                || s.trimmed().compare(QLatin1String("VACUUM"), Qt::CaseInsensitive) == 0) {
                vacuumAfter = true;
                continue;
            }
            db.exec(s);
        }
        t.commit();
    }
    if (vacuumAfter)
        db.exec(QStringLiteral("VACUUM"));
}

} // namespace ruvo
