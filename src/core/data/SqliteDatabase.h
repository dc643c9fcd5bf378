#pragma once

#include "office/Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

struct sqlite3;

namespace ruvo {

class ScratchFolder;

// What a read-only open does with the journal of a writer that died in a
// transaction, without which the file does not read whole.
enum class HotJournal {
    // Rolled back where it lies when the file and its folder may be written,
    // as the next writer would; otherwise read as ReadCopy.
    RollBack,
    // The file is never changed: a copy with its journal is rolled back in a
    // scratch folder and read there.
    ReadCopy,
};

// Whether a commit waits for the disk.
enum class Durability {
    Synced, // the engine's full sync: a commit that returned survives a power cut
    // The file is made anew from elsewhere whenever it matters (the working
    // copy of the current document, rebuilt at every start and opening): a
    // commit only reaches the system's cache.
    Rebuilt,
};

enum class LockingMode {
    DriverDefault, // leave the engine's mode alone
    Normal, // explicit "normal": other processes may read and write the file
    Exclusive,
};

// Rows of a query as text. NULL reads as a null QString, so callers that only
// care about text get "" semantics while those that care can tell.
struct QueryResult
{
    QStringList columns;
    QList<QStringList> rows;

    bool isEmpty() const { return rows.isEmpty(); }
    qsizetype size() const { return rows.size(); }
    int column(const QString &name) const { return int(columns.indexOf(name)); }
    // Text of `name` in row `row`; empty when there is no such column or row.
    QString value(qsizetype row, const QString &name) const;
};

// What stopped the last failed call of a connection, for callers that word
// the failure to the user themselves.
struct SqliteFailure
{
    enum class Kind {
        None,
        Busy, // another connection holds the file
        NoAccess, // the file cannot be opened: permissions, a folder, no such path
        Damaged, // the file is no database or its pages are broken
        Other, // a failed statement or anything else
    };
    Kind kind = Kind::None;
    QString driverText;
    // The errno of a write the disk refused (ENOSPC when it is full), or 0.
    int writeError = 0;
};

// The cipher of every encrypted file, set right after the key of the
// database `schema` ("main" or an attached name). These are the settings the
// files have always had (SQLCipher 3: pages of 1024 bytes, PBKDF2-HMAC-SHA1
// with 64 000 iterations, HMAC-SHA1 pages); naming them keeps a library
// with other defaults writing and reading the same files.
QStringList cipherSettingStatements(const QString &schema = QStringLiteral("main"));

// A thin owner of one SQLite (SQLCipher) connection. Every local database of
// the program goes through it. Failures throw Error.
class SqliteDatabase
{
public:
    SqliteDatabase();
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;
    SqliteDatabase(SqliteDatabase &&other) noexcept;
    SqliteDatabase &operator=(SqliteDatabase &&other) noexcept;

    // Opens (creating when missing unless `mustExist`) and checks that the file
    // is a readable database, with `key` as the passphrase when not empty.
    // With `honourWriteFaults` the writes of this connection, and of the
    // databases attached to it, meet an injected write fault.
    void open(const QString &path, LockingMode mode = LockingMode::DriverDefault,
              const QString &key = QString(), bool mustExist = false,
              bool honourWriteFaults = false);
    // Opens an existing file for reading only: nothing is created. The
    // journal of a writer that died is dealt with as `hot` says.
    void openReadOnly(const QString &path, HotJournal hot = HotJournal::RollBack);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // For the open connection; a scratch copy is always written as Rebuilt.
    void setDurability(Durability durability);
    QString path() const { return m_path; }

    // Runs exactly one statement; text after it (other than blanks and ";")
    // is an error, so that nothing is silently dropped.
    void exec(const QString &sql, const QVariantList &params = {});
    QueryResult query(const QString &sql, const QVariantList &params = {});
    // Streams the rows of a query: `row(columns)` is called once per row with
    // the row's text cells, without building the whole result first.
    void queryEach(const QString &sql, const QVariantList &params,
                   const std::function<void(const QStringList &row)> &row);
    // First column of the first row, or a null QString when there is none.
    QString scalar(const QString &sql, const QVariantList &params = {});

    qint64 lastInsertId() const;
    int changes() const;
    bool tableExists(const QString &table);
    QStringList columnNames(const QString &table);

    // Copies the whole database into `destPath` (replacing its content) with
    // the online backup interface. The destination is plain SQLite, written
    // as `durability` says (a scratch copy always without sync).
    void backupTo(const QString &destPath, Durability durability = Durability::Synced) const;

    sqlite3 *handle() const { return m_db; }
    SqliteFailure lastFailure() const { return m_failure; }

private:
    void openFile(const QString &path, int flags, int busyTimeoutMs, const char *vfs = nullptr);
    void openRolledBackCopy(const QString &path);
    [[noreturn]] void fail(const QString &what) const;
    void run(const QString &sql, const QVariantList &params, QStringList *columns,
             const std::function<void(const QStringList &row)> &row);

    sqlite3 *m_db = nullptr;
    QString m_path;
    mutable SqliteFailure m_failure;
    std::unique_ptr<ScratchFolder> m_copy; // holds the file read instead of m_path
};

// BEGIN on construction; ROLLBACK on destruction unless commit() was called.
class Transaction
{
public:
    explicit Transaction(SqliteDatabase &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    SqliteDatabase &m_db;
    bool m_done = false;
};

// Statements that belong together, one at a time inside one transaction;
// "VACUUM" (which cannot run inside a transaction) after the commit when asked.
void runBatch(SqliteDatabase &db, const QStringList &statements, bool vacuumAfter = false);

} // namespace ruvo
