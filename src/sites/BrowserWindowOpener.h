#pragma once
#include <functional>
#include <string>

class Dialogs;

// What came of asking for the browser window.
struct BrowserOpenResult
{
    bool opened = false;
    // When the window could not open: why, in words for the user (what is missing and the
    // Debian package that brings it).
    std::string reason;
};

// Opens the browser window "Daubmate Explorer" on an address, modally: returns once the user
// closed it.
class BrowserWindowOpener
{
public:
    virtual ~BrowserWindowOpener() = default;
    // onOpening runs once the window is sure to open, before it shows; never when it cannot.
    virtual BrowserOpenResult Open(const std::string& url, const std::function<void()>& onOpening) = 0;
};

// Opens the browser window on url; when it cannot open, an error box says why.
void ShowBrowserWindow(BrowserWindowOpener& browser, Dialogs& dialogs, const std::string& url,
                       const std::function<void()>& onOpening = {});
