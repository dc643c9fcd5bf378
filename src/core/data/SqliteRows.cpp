/*
 * Runs one read statement on an open connection and hands each row to a callback as views into the
 * engine's own UTF-8 text, so no cell is converted to QString or copied. A local Statement owner
 * finalizes the prepared statement on every way out, including the throws from fail, which name
 * the file, the statement and the driver's message when there is one.
 */
#include "core/data/SqliteRows.h"

#include "core/data/SqliteDatabase.h"

#include <QFileInfo>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace ruvo {

namespace {

struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    // Finalizing a null statement is a no-op in SQLite, so a failed prepare also ends here without
    // harm.
    ~Statement() { sqlite3_finalize(stmt); }
};

[[noreturn]] void fail(SqliteDatabase &db, const QString &sql)
{
    const QString driver = db.handle() ? QString::fromUtf8(sqlite3_errmsg(db.handle())) : QString();
    throw Error(
        ErrorCode::Storage,
        QStringLiteral("%1: ошибка при выполнении «%2»%3")
            .arg(QFileInfo(db.path()).fileName(), sql,
                 driver.isEmpty() ? QString() : QStringLiteral(" (") + driver + QLatin1Char(')')));
}

} // namespace

void eachRowUtf8(SqliteDatabase &db, const QString &sql,
                 const std::function<void(const QByteArrayView *cells, int count)> &row)
{
    if (!db.handle())
        throw Error(ErrorCode::Storage,
                    QStringLiteral("%1: соединение закрыто").arg(QFileInfo(db.path()).fileName()));
    const QByteArray utf8 = sql.toUtf8();
    Statement st;
    // Only the first statement of the text is prepared. Empty or comment-only text gives SQLITE_OK
    // with a null statement, and that throws too.
    if (sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &st.stmt, nullptr)
            != SQLITE_OK
        || !st.stmt)
        fail(db, sql);
    const int count = sqlite3_column_count(st.stmt);
    // One array serves every row; its views are overwritten at each step, which is why they hold
    // only until the callback returns.
    std::vector<QByteArrayView> cells(size_t(count > 0 ? count : 0));
    for (;;) {
        const int rc = sqlite3_step(st.stmt);
        if (rc == SQLITE_DONE)
            break;
        // Any code other than a row or the end, busy included, stops the loop with an Error.
        if (rc != SQLITE_ROW)
            fail(db, sql);
        for (int c = 0; c < count; ++c) {
            const unsigned char *text = sqlite3_column_text(st.stmt, c);
            // An empty text keeps a pointer: only a NULL is a null view.
            cells[size_t(c)] = text ? QByteArrayView(reinterpret_cast<const char *>(text),
                                                     sqlite3_column_bytes(st.stmt, c))
                                    : QByteArrayView();
        }
        row(cells.data(), count);
    }
}

} // namespace ruvo
