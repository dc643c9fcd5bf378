#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>

namespace ruvo {

class SqliteDatabase;

// The rows of a read query as the engine holds them, for output that needs
// no text of its own: `row(cells, count)` gets UTF-8 bytes valid until it
// returns, a NULL cell as a null view. Nothing is converted or kept.
void eachRowUtf8(SqliteDatabase &db, const QString &sql,
                 const std::function<void(const QByteArrayView *cells, int count)> &row);

} // namespace ruvo
