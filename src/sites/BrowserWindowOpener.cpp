/*
 * Shows the browser window and turns a failed open into an error box with the opener's reason.
 */
#include "sites/BrowserWindowOpener.h"

#include "platform/Dialogs.h"

void ShowBrowserWindow(BrowserWindowOpener& browser, Dialogs& dialogs, const std::string& url,
                       const std::function<void()>& onOpening)
{
    const BrowserOpenResult result = browser.Open(url, onOpening);
    if (!result.opened)
        dialogs.Error(result.reason);
}
