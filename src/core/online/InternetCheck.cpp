/*
 * Asks Qt's network information for reachability, loading the default backend when none is loaded;
 * no backend means connected.
 */
#include "core/online/InternetCheck.h"

#include <QNetworkInformation>

namespace ruvo {

bool internetAvailable()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return true;
    const QNetworkInformation *info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

} // namespace ruvo
