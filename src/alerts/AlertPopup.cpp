#include "alerts/AlertPopup.h"

#include "alerts/AlertPopupView.h"
#include "alerts/PopupQueue.h"
#include "platform/DesktopOpener.h"
#include "service/HttpTransport.h"
#include "service/QueryEncoding.h"
#include "service/ServicePages.h"
#include "sites/BrowserWindowOpener.h"
#include "sites/DownloadLogos.h"

#include <utility>

namespace {
constexpr int ShowingTag = 1;

bool IsExpired(const TPopUpMsg& message, double now)
{
    // At its last moment a message counts as expired, so one with TTL 0 is never shown, however
    // coarse the clock.
    return message.Time + static_cast<double>(message.TTL) / 1440.0 <= now;
}

std::string UpperCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string BackgroundFile(const std::string& siteId)
{
    if (siteId == "0")
        return "mess-attention.gif";
    // An ID that cannot be a file name has no logo file; the attention picture stands in, as it
    // does for a logo that could not be fetched.
    const std::string logo = LogoFileName(siteId);
    return logo.empty() ? "mess-attention.gif" : logo;
}
} // namespace

AlertPopup::AlertPopup(Deps deps) : m_deps(std::move(deps))
{
    if (!m_deps.now)
        m_deps.now = CurrentDateTime;
    if (!m_deps.timeText)
        m_deps.timeText = [](double dateTime) { return PopupTimeText(dateTime); };
}

std::string AlertPopup::ComposePopupText(const TPopUpMsg& message, const std::string& appFolder,
                                         const std::string& timeText)
{
    std::string folder = appFolder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    std::string text;
    text += "<BODY background=\"file://" + folder + BackgroundFile(message.SiteID) + "\">";
    text += "<br><br><br><br>";
    text += "<P align=\"right\"><a href=\"history\"><font face=\"Arial\" size=\"8\" color=\"clBlack\">[ history "
            "]</font></a>";
    text += "&nbsp;&nbsp;";
    text += "<a href=\"close\"><font face=\"Arial\" size=\"8\" color=\"clBlack\">[ close ]</font></a>&nbsp;</p>";
    text += "<P align=\"left\">";
    text += "<a href=\"" + message.URL + "|" + message.TrackURL +
            "\"><font face=\"Arial\" size=\"9\" color=\"clMaroon\"><b>" + UpperCase(message.Title) +
            "</b></font></a><br>";
    text += "<font face=\"Arial\" size=\"8\" color=\"clGray\">" + timeText + "</font><br><br>";
    text += "<font face=\"Arial\" size=\"9\" color=\"clBlack\">" + message.Text + "</font>";
    text += "</p>";
    return text;
}

void AlertPopup::ShowNextPopup()
{
    AlertPopupView& view = m_deps.view;
    if (view.Tag() == ShowingTag)
        return;
    try {
        view.HidePopup();
        auto& messages = m_deps.queue.PopUpMsgs;
        const double now = m_deps.now();
        while (!messages.empty() && IsExpired(messages.front(), now))
            messages.pop_front();
        if (messages.empty()) {
            m_deps.queue.StopAnimation();
            return;
        }
        const std::string text =
            ComposePopupText(messages.front(), m_deps.appFolder, m_deps.timeText(messages.front().Time));
        // The message leaves the queue before the slide-in: a click handled while the window
        // rises then shows the message behind it, not this one a second time.
        messages.pop_front();
        view.SetText(text);
        view.SetGeometry(210, 225, 0);
        view.SetTag(ShowingTag);
        view.SlideIn();
    } catch (...) {
        // A popup that cannot be shown is not worth an error box.
    }
}

void AlertPopup::HTMLPopupAnchorClick(const std::string& anchor)
{
    m_deps.view.SetTag(0);
    ShowNextPopup();
    if (anchor == "history") {
        ShowAlertHistory();
        return;
    }
    // Shorter page parts are not addresses (a buddy alert's contact number): the link only closes.
    const size_t bar = anchor.find('|');
    if (bar == std::string::npos || bar < 10)
        return;
    const std::string page = EncodeQueryString(anchor.substr(0, bar));
    const std::string tracking = anchor.substr(bar + 1);
    // The anchor comes from markup the service and other users wrote: only web pages are opened,
    // and only the service's own pages are requested.
    if (!IsWebAddress(page))
        return;
    m_deps.desktop.Open(page);
    if (IsServiceRequest(tracking))
        m_deps.pages.SendKeptRequest(tracking);
}

void AlertPopup::ShowAlertHistory()
{
    ShowBrowserWindow(m_deps.browser, m_deps.dialogs, m_deps.pages.AlertHistoryPageUrl());
}

bool AlertPopup::IsServiceRequest(const std::string& url) const
{
    const std::string& base = m_deps.pages.BaseUrl();
    return !base.empty() && url.size() > base.size() && url.compare(0, base.size(), base) == 0;
}
