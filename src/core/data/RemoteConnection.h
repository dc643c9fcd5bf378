#pragma once

#include <QString>

namespace ruvo {

// Where a remote MySQL database lives; installation configuration kept in the
// "Online" section of the settings store.
struct RemoteServerConfig
{
    QString host;
    int port = 3306;
    QString database;
    QString user;
    QString password;
};

// A connection to the maker's MySQL server. The databases must exist: opening
// creates nothing. Failures throw Error with the driver's text.
class RemoteConnection
{
public:
    explicit RemoteConnection(const QString &name);
    ~RemoteConnection();
    RemoteConnection(const RemoteConnection &) = delete;
    RemoteConnection &operator=(const RemoteConnection &) = delete;

    QString name() const { return m_name; }
    void setConfig(const RemoteServerConfig &config);
    RemoteServerConfig config() const { return m_config; }

    void open();
    void close();
    bool isOpen() const;
    // The Qt SQL connection name, for QSqlQuery(QSqlDatabase::database(...)).
    QString connectionName() const { return m_connectionName; }

private:
    QString m_name;
    QString m_connectionName;
    RemoteServerConfig m_config;
};

} // namespace ruvo
