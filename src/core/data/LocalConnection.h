#pragma once

#include "core/data/SqliteDatabase.h"

#include <QStringList>
#include <functional>

namespace ruvo {

// One local database of the data module: its file, its locking mode and the
// statements that create its tables. Opens on first use and stays open until
// closed; every opening runs the statements, one at a time, in order.
class LocalConnection
{
public:
    LocalConnection(const QString &name, LockingMode mode, QStringList createStatements);

    QString name() const { return m_name; }
    void setFile(const QString &path);
    QString file() const { return m_file; }
    // Taken at every opening; Synced unless set.
    void setDurability(Durability durability) { m_durability = durability; }

    // The open connection; opens it when closed.
    SqliteDatabase &db();
    void open();
    void close();
    bool isOpen() const { return m_db.isOpen(); }

    // Runs before every opening (the cash databases decrypt their file here).
    std::function<void(const QString &file)> beforeOpen;

private:
    QString m_name;
    LockingMode m_mode;
    QStringList m_statements;
    QString m_file;
    Durability m_durability = Durability::Synced;
    SqliteDatabase m_db;
};

} // namespace ruvo
