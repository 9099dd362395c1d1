/*
 * Classifies addresses by a scheme test that ignores case, and passes an address to the desktop
 * through Qt after converting it from Windows-1252.
 */
#include "platform/DesktopOpener.h"

#include "platform/Codec1252.h"

#include <QDesktopServices>
#include <QUrl>
#include <cctype>
#include <string_view>

namespace {
bool StartsWithIgnoringCase(const std::string& text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}
} // namespace

bool IsWebAddress(const std::string& url)
{
    return StartsWithIgnoringCase(url, "http://") || StartsWithIgnoringCase(url, "https://");
}

bool IsMailAddress(const std::string& url)
{
    return StartsWithIgnoringCase(url, "mailto:");
}

bool QtDesktopOpener::Open(const std::string& url)
{
    // Addresses arrive already encoded; TolerantMode keeps them as they are.
    return QDesktopServices::openUrl(QUrl(Cp1252ToQString(url), QUrl::TolerantMode));
}
