#pragma once
#include "alerts/AlertTime.h"
#include "alerts/TPopUpMsg.h"

#include <functional>
#include <string>

class AlertPopupView;
class BrowserWindowOpener;
class DesktopOpener;
class Dialogs;
class PopupQueue;
class ServicePages;

// Shows the popup queue one message at a time and follows the popup's links: the alert's page
// (with its click tracking), [ close ] and [ history ].
class AlertPopup
{
public:
    struct Deps
    {
        PopupQueue& queue;
        AlertPopupView& view;
        const ServicePages& pages;
        DesktopOpener& desktop;
        BrowserWindowOpener& browser;
        // Tells why the browser window could not open.
        Dialogs& dialogs;
        // The folder of the logo files, the only folder the popup's pictures come from.
        std::string appFolder;
        DateTimeClock now;
        // How a message's time is written; the user's locale when empty.
        std::function<std::string(double dateTime)> timeText;
    };

    explicit AlertPopup(Deps deps);

    // Shows the front message that is still alive, unless one is showing; drops expired ones;
    // with nothing left, stops the tray animation.
    void ShowNextPopup();
    // Any link closes the popup and shows the next message; "history" then opens the alert
    // history; "page|tracking request" opens the page and sends the request.
    void HTMLPopupAnchorClick(const std::string& anchor);
    // The alert history in the browser window, modally; an error box when it cannot open.
    void ShowAlertHistory();

    // The popup markup of message, with its logo (or the attention picture) from appFolder.
    static std::string ComposePopupText(const TPopUpMsg& message, const std::string& appFolder,
                                        const std::string& timeText);

private:
    bool IsServiceRequest(const std::string& url) const;

    Deps m_deps;
};
