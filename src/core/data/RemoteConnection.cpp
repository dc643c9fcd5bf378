#include "core/data/RemoteConnection.h"

#include "office/Error.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

namespace ruvo {

RemoteConnection::RemoteConnection(const QString &name)
    : m_name(name),
      m_connectionName(name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128))
{ }

RemoteConnection::~RemoteConnection()
{
    close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void RemoteConnection::setConfig(const RemoteServerConfig &config)
{
    close();
    m_config = config;
}

void RemoteConnection::open()
{
    if (isOpen())
        return;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL")))
        throw Error(ErrorCode::Storage, QStringLiteral("%1: драйвер MySQL не установлен").arg(m_name));
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
        ? QSqlDatabase::database(m_connectionName, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connectionName);
    db.setHostName(m_config.host);
    db.setPort(m_config.port);
    db.setDatabaseName(m_config.database);
    db.setUserName(m_config.user);
    db.setPassword(m_config.password);
    // A server that is down or gone quiet answers within seconds, never holds the caller.
    db.setConnectOptions(QStringLiteral(
        "MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=30;MYSQL_OPT_WRITE_TIMEOUT=30"));
    if (!db.open())
        throw Error(ErrorCode::Storage, QStringLiteral("Нет соединения с сервером %1 (%2)")
                          .arg(m_config.host, db.lastError().text()));
}

void RemoteConnection::close()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
}

bool RemoteConnection::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName)
        && QSqlDatabase::database(m_connectionName, false).isOpen();
}

} // namespace ruvo
