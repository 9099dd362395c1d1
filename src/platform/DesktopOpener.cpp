#include "platform/DesktopOpener.h"

#include "platform/Codec1252.h"

#include <QDesktopServices>
#include <QUrl>

bool QtDesktopOpener::Open(const std::string& url)
{
    // Addresses arrive already encoded; TolerantMode keeps them as they are.
    return QDesktopServices::openUrl(QUrl(Cp1252ToQString(url), QUrl::TolerantMode));
}
