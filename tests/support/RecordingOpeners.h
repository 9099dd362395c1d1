#pragma once
#include "platform/DesktopOpener.h"
#include "sites/BrowserWindowOpener.h"

#include <functional>
#include <string>
#include <vector>

// The desktop's browser, recording each address instead of opening it.
class RecordingDesktop : public DesktopOpener
{
public:
    bool Open(const std::string& url) override
    {
        opened.push_back(url);
        if (onOpen)
            onOpen();
        return true;
    }
    std::vector<std::string> opened;
    // Runs while the address is "open".
    std::function<void()> onOpen;
};

// The browser window, recording each address asked for; onOpen runs while its modal run lasts.
class RecordingBrowser : public BrowserWindowOpener
{
public:
    BrowserOpenResult Open(const std::string& url, const std::function<void()>& onOpening) override
    {
        opened.push_back(url);
        if (!failure.empty())
            return {false, failure};
        if (onOpening)
            onOpening();
        if (onOpen)
            onOpen();
        return {true, {}};
    }
    std::vector<std::string> opened;
    std::function<void()> onOpen;
    // Not empty: the window cannot open, for this reason.
    std::string failure;
};
