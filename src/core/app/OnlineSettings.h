#pragma once

#include "core/data/RemoteConnection.h"

#include <QString>

namespace ruvo {

class IniFile;

// Installation values of the "Online" section of the settings store: the
// maker's contacts, server addresses and the installation's user identifier.
struct OnlineSettings
{
    QString supportEmail;
    QString supportPhone;
    QString webPage;
    QString webServer; // base address of the update, information and exchange resources
    RemoteServerConfig catalogueServer;
    RemoteServerConfig fileServer;
    QString userId;
    QString trustedCertificate; // PEM file; empty: the system's authorities only

    // Reads the section; the user identifier is generated (a UUID without
    // braces) and stored on the first call, and kept from then on. One that
    // is stored blank throws an Error: it is never silently replaced.
    static OnlineSettings read(IniFile &ini);
};

} // namespace ruvo
