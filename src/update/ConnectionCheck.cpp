/*
 * Asks Qt's network information for reachability, loading a backend with that feature on first
 * use; with no backend the answer is true.
 */
#include "update/ConnectionCheck.h"

#include <QNetworkInformation>

bool HasLiveConnection()
{
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    const QNetworkInformation* info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}
