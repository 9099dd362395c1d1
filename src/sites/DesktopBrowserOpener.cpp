#include "sites/DesktopBrowserOpener.h"

#include "platform/DesktopOpener.h"

BrowserOpenResult DesktopBrowserOpener::Open(const std::string& url, const std::function<void()>& onOpening)
{
    // The same rule as everywhere an address from outside reaches the desktop: web pages only.
    if (!IsWebAddress(url))
        return {false, "Daubmate opens only web pages, not " + url + "."};
    if (!m_desktop.Open(url))
        return {false, "No program on this computer opens web pages, so " + url + " could not be shown."};
    if (onOpening)
        onOpening();
    return {true, {}};
}
