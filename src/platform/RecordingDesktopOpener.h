#pragma once
#include "platform/DesktopOpener.h"

#include <string>
#include <vector>

// DesktopOpener for tests: records every address instead of opening it.
class RecordingDesktopOpener : public DesktopOpener
{
public:
    bool Open(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};
