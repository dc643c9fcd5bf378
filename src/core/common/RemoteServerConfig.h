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
    // A PEM file of authorities trusted besides the system's, as for HTTPS
    // (the setting "TrustedCertificate").
    QString trustedCertificate {};
    // Off only by a setting: then a host away from loopback may answer
    // without TLS too.
    bool requireTls = true;
    // The greeting and the TLS check together; the client library's own
    // timeouts bound each read and write after that.
    int connectBudgetMs = 10000;
    int ioTimeoutSeconds = 30;
};

} // namespace ruvo
