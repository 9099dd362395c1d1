#pragma once
#include "platform/DesktopOpener.h"
#include "sites/BrowserWindowOpener.h"

#include <functional>
#include <string>
#include <vector>

// The desktop's browser, recorded instead of started.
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
    std::function<void()> onOpen;
};

// The browser window, recorded; onOpen runs while the "modal window" is open.
class RecordingBrowser : public BrowserWindowOpener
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
    std::function<void()> onOpen;
};
