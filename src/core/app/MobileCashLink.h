#pragma once

#include <QString>

class QNetworkAccessManager;
class QObject;

namespace ruvo {

class Databases;
class MobileCashExchange;
struct MobileCashServer;

// The cash book's way to the phone: the server of the "Online" settings and
// the exchanges with it, on the working folder's cash files.
class MobileCashLink
{
public:
    explicit MobileCashLink(Databases &databases);

    // Throws Error when the settings cannot be read.
    MobileCashServer server() const;
    MobileCashExchange *newExchange(QNetworkAccessManager &network, const MobileCashServer &server,
                                    QObject *parent) const;

private:
    Databases &m_databases;
};

} // namespace ruvo
