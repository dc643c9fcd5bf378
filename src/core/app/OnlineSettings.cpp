#include "core/app/OnlineSettings.h"

#include "core/data/IniFile.h"

#include <QUuid>

namespace ruvo {

namespace {
const QString kOnline = QStringLiteral("Online");
}

OnlineSettings OnlineSettings::read(IniFile &ini)
{
    OnlineSettings s;
    auto str = [&](const char *key, const QString &def) {
        return ini.readString(kOnline, QString::fromLatin1(key), def);
    };
    s.supportEmail = str("SupportEmail", QStringLiteral("support@ruvo-smeta.example"));
    s.supportPhone = str("SupportPhone", QStringLiteral("+7 900 000-00-00"));
    s.webPage = str("WebPage", QStringLiteral("https://ruvo-smeta.example"));
    s.webServer = str("WebServer", QStringLiteral("https://ruvo-smeta.example"));
    s.catalogueServer.host = str("CatalogueHost", QStringLiteral("db.ruvo-smeta.example"));
    s.catalogueServer.port = ini.readInteger(kOnline, QStringLiteral("CataloguePort"), 3306);
    s.catalogueServer.database = str("CatalogueDatabase", QStringLiteral("ruvo_price"));
    s.catalogueServer.user = str("CatalogueUser", QStringLiteral("ruvo"));
    s.catalogueServer.password = str("CataloguePassword", QString());
    s.fileServer.host = str("FileHost", QStringLiteral("db.ruvo-smeta.example"));
    s.fileServer.port = ini.readInteger(kOnline, QStringLiteral("FilePort"), 3306);
    s.fileServer.database = str("FileDatabase", QStringLiteral("ruvo_files"));
    s.fileServer.user = str("FileUser", QStringLiteral("ruvo"));
    s.fileServer.password = str("FilePassword", QString());
    s.userId = str("UserId", QString()).trimmed();
    if (s.userId.isEmpty()) {
        s.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ini.writeString(kOnline, QStringLiteral("UserId"), s.userId);
    }
    return s;
}

} // namespace ruvo
