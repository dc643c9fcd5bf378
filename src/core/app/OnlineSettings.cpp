#include "core/app/OnlineSettings.h"

#include "core/settings/IniFile.h"
#include "core/settings/SettingsKeys.h"
#include "office/Error.h"

#include <QUuid>

namespace ruvo {

OnlineSettings OnlineSettings::read(IniFile &ini)
{
    OnlineSettings s;
    s.supportEmail = settings::supportEmail.read(ini);
    s.supportPhone = settings::supportPhone.read(ini);
    s.webPage = settings::webPage.read(ini);
    s.webServer = settings::webServer.read(ini);
    s.catalogueServer.host = settings::catalogueHost.read(ini);
    s.catalogueServer.port = settings::cataloguePort.read(ini);
    s.catalogueServer.database = settings::catalogueDatabase.read(ini);
    s.catalogueServer.user = settings::catalogueUser.read(ini);
    s.catalogueServer.password = settings::cataloguePassword.read(ini);
    s.fileServer.host = settings::fileHost.read(ini);
    s.fileServer.port = settings::filePort.read(ini);
    s.fileServer.database = settings::fileDatabase.read(ini);
    s.fileServer.user = settings::fileUser.read(ini);
    s.fileServer.password = settings::filePassword.read(ini);
    s.catalogueServer.requireTls = settings::catalogueRequireTls.read(ini);
    s.fileServer.requireTls = settings::fileRequireTls.read(ini);
    s.trustedCertificate = settings::trustedCertificate.read(ini).trimmed();
    // MySQL servers are trusted as the HTTPS ones are.
    s.catalogueServer.trustedCertificate = s.trustedCertificate;
    s.fileServer.trustedCertificate = s.trustedCertificate;
    s.userId = settings::userId.read(ini).trimmed();
    // The identifier is the cash books' password and names the user's tables
    // and folders on the servers: one made anew would lock all of them away.
    // Only a first start, which has none yet, makes it.
    if (s.userId.isEmpty()
        && ini.valueExists(settings::userId.sectionName(), settings::userId.keyName()))
        throw Error(
            ErrorCode::Storage,
            QStringLiteral("В настройках программы пуст идентификатор пользователя (раздел "
                           "«Online», ключ «UserId»). Он служит паролем кассы и именем ваших "
                           "данных на сервере: восстановите настройки из резервной копии."),
            QStringLiteral("Online/UserId is blank"));
    if (s.userId.isEmpty()) {
        s.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        settings::userId.write(ini, s.userId);
    }
    return s;
}

} // namespace ruvo
