#pragma once
#include "platform/DesktopOpener.h"
#include "sites/BrowserWindowOpener.h"

#include <functional>
#include <string>
#include <vector>

// An opener that records each address instead of opening it; onOpen runs while the address is
// "open" (for the browser window, while its modal run lasts).
template <class Opener> class RecordingOpener : public Opener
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

// The desktop's browser.
using RecordingDesktop = RecordingOpener<DesktopOpener>;
// The browser window.
using RecordingBrowser = RecordingOpener<BrowserWindowOpener>;
