#pragma once

#include "core/catalogue/RateCatalogue.h"
#include "office/Outcome.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

namespace ruvo {

class RemoteConnection;

// A condition of a read of the remote table: the text after WHERE, with one
// "?" for each of `values`. Built only here; typed text is always a value.
struct RemoteFilter
{
    QString condition = QStringLiteral("1");
    QVariantList values;

    static RemoteFilter all();
    // Rows of work kind `index` (1-based): Rascenka LIKE "3-%".
    static RemoteFilter kind(int index);
    // Rows below a sub-kind number: Rascenka LIKE "3-2-%".
    static RemoteFilter below(const QString &number);
    // Rate-number prefix: Rascenka LIKE "3-2%".
    static RemoteFilter numberPrefix(const QString &typed);
    // Word filter on the name; "е" and "ё" match each other.
    static RemoteFilter word(const QString &typed);
};

// Rows [first, first + count) of a fill go in one multi-row INSERT.
struct InsertChunk
{
    int first = 0;
    int count = 0;
    bool operator==(const InsertChunk &) const = default;
};

// How big one INSERT of a fill may grow: bytes on the wire (below the
// server's max_allowed_packet) and "?" placeholders (the protocol counts
// them in 16 bits).
struct InsertLimits
{
    qint64 bytes = 1024 * 1024;
    int placeholders = 4000;
};

// The rows cut into chunks that each stay within `limits`; a row alone over
// the byte limit still gets a chunk of its own (tinytext keeps rows small).
QList<InsertChunk> planInsertChunks(const QList<CatalogueRow> &rows, const InsertLimits &limits);

// The user's rate table on the maker's MySQL server: Rascenka, Name, Edizm
// and Price, all tinytext, one table per installation named by its user
// identifier. Rows use CatalogueRow's edras, nameras, edizm and price.
//
// Works on a connection that is open and belongs to the calling thread.
// Server failures throw Error; refusals a user must read come as Outcome.
class RemoteCatalogue
{
public:
    // Refuses a user identifier that cannot name a table, before any statement.
    static Expected<RemoteCatalogue> on(RemoteConnection &connection, const QString &userId);

    QString table() const { return m_table; } // backticked

    // "USE" the rate database and create the user table when missing; a
    // table that cannot hold Cyrillic text (not utf8mb4) is refused.
    void prepare();
    bool isEmpty();
    // Rows in the user table.
    int count();
    // Rows as stored, in table order.
    QList<CatalogueRow> rows(const RemoteFilter &filter = RemoteFilter::all());
    // The rows classified as the local catalogue's read does.
    CatalogueRead read(const RemoteFilter &filter, bool rebuild);

    // Replaces the whole table. Every text is checked against tinytext before
    // anything is written; the rows fill a new table in one transaction, in
    // chunks within `limits`, and only then, counted, take the old table's
    // place, so a failure on the way leaves the old rows as they were. When
    // the connection is lost during that swap, a new one finds out whether it
    // happened.
    // `afterChunk` (tests) runs after each chunk with the rows written so far.
    Outcome replaceAll(const QList<CatalogueRow> &rows, const InsertLimits &limits = {},
                       const std::function<void(int written)> &afterChunk = {});
    // One row added at the end, changed or removed; rows have no key, so a
    // change or removal takes the first row equal in all four columns.
    Outcome append(const CatalogueRow &row);
    Outcome update(const CatalogueRow &old, const CatalogueRow &now);
    bool remove(const CatalogueRow &row);
    // "Удалить расценки": the table goes; the next connect creates it again.
    void drop();

    // The server's max_allowed_packet in bytes.
    qint64 maxPacket();
    // Limits for a fill on this server: well below its packet size.
    InsertLimits limits();

private:
    RemoteCatalogue(RemoteConnection &connection, const QString &table, const QString &database);
    void use();
    bool tableExists(const QString &bareName);
    int count(const QString &bareName);
    bool swapHappened(qint64 connectionId, const QString &fresh, int expected);

    RemoteConnection *m_connection = nullptr;
    QString m_table; // backticked
    QString m_bare; // without backticks
    QString m_database; // backticked
};

struct ParsedRates;
// The rows of a rate file as the remote table takes them; its resources
// stay behind (the remote catalogue keeps none).
QList<CatalogueRow> remoteRowsOf(const ParsedRates &parsed);

// The texts of rows refused when one would not fit a tinytext column.
Outcome checkRemoteRows(const QList<CatalogueRow> &rows);

} // namespace ruvo
