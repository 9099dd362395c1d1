#pragma once
#include "sites/BrowserWindowOpener.h"

class DesktopOpener;

// Where the client is built without a browser engine (the Windows build: no embeddable engine
// builds there), pages open in the user's default browser instead of the browser window. The
// page counts as opened once the desktop took its address; the call returns at once.
class DesktopBrowserOpener : public BrowserWindowOpener
{
public:
    explicit DesktopBrowserOpener(DesktopOpener& desktop) : m_desktop(desktop) {}
    BrowserOpenResult Open(const std::string& url, const std::function<void()>& onOpening) override;

private:
    DesktopOpener& m_desktop;
};
