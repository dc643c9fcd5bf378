#include "core/data/LocalConnection.h"

namespace ruvo {

LocalConnection::LocalConnection(const QString &name, LockingMode mode,
                                 QStringList createStatements)
    : m_name(name), m_mode(mode), m_statements(std::move(createStatements))
{ }

void LocalConnection::setFile(const QString &path)
{
    if (path != m_file)
        close();
    m_file = path;
}

SqliteDatabase &LocalConnection::db()
{
    if (!m_db.isOpen())
        open();
    return m_db;
}

void LocalConnection::open()
{
    if (m_db.isOpen())
        return;
    if (m_file.isEmpty())
        throw Error(ErrorCode::Storage,
                    QStringLiteral("%1: не задан файл базы данных").arg(m_name));
    if (beforeOpen)
        beforeOpen(m_file);
    m_db.open(m_file, m_mode);
    try {
        if (m_durability != Durability::Synced)
            m_db.setDurability(m_durability);
        // One at a time, in order, inside one transaction: a first start
        // writes the file once instead of once per table.
        Transaction t(m_db);
        for (const QString &statement : m_statements)
            m_db.exec(statement);
        t.commit();
    } catch (const Error &) {
        m_db.close();
        throw;
    }
}

void LocalConnection::close()
{
    m_db.close();
}

} // namespace ruvo
