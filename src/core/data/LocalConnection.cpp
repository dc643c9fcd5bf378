#include "core/data/LocalConnection.h"

#include <QDebug>
#include <QFile>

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
    try {
        m_db.open(m_file, m_mode);
    } catch (const Error &) {
        // A working copy is written without waiting for the disk, so a power
        // cut may leave it broken; it is made anew at every start and opening
        // anyway, so a broken one is replaced rather than refused.
        if (m_durability != Durability::Rebuilt
            || m_db.lastFailure().kind != SqliteFailure::Kind::Damaged)
            throw;
        qWarning().noquote() << m_file
                             << "is damaged and is made anew:" << m_db.lastFailure().driverText;
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(m_file + QLatin1String(suffix));
        m_db.open(m_file, m_mode);
    }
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
