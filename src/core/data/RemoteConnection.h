#pragma once

#include "core/common/RemoteServerConfig.h"

#include <QString>
#include <atomic>
#include <memory>

namespace ruvo {

// Whether the host is this machine by its name or address.
bool isLoopbackHost(const QString &host);
// TLS is a must for this server: whatever it offers, plain text is refused.
bool remoteTlsRequired(const RemoteServerConfig &config);

// A connection to the maker's MySQL server. The databases must exist: opening
// creates nothing. Failures throw Error with the driver's text.
//
// The server is greeted first by a connection of our own: its greeting must
// arrive within the connect budget, and when it offers TLS its certificate is
// checked as an HTTPS server's is (name included) before the driver sends the
// password; the driver then talks TLS with the same authorities.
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
    // Whether the open connection is encrypted.
    bool usesTls() const { return m_tls; }
    // The Qt SQL connection name, for QSqlQuery(QSqlDatabase::database(...)).
    QString connectionName() const { return m_connectionName; }

    // Set from another thread when the one waiting for this connection's
    // work gave up: statements not yet begun are refused from then on.
    void setStopFlag(std::shared_ptr<const std::atomic<bool>> stop) { m_stop = std::move(stop); }
    bool stopRequested() const { return m_stop && m_stop->load(); }
    // Throws when stopRequested().
    void checkNotStopped() const;

private:
    QString m_name;
    QString m_connectionName;
    RemoteServerConfig m_config;
    bool m_tls = false;
    std::shared_ptr<const std::atomic<bool>> m_stop;
};

} // namespace ruvo
