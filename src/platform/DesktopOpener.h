#pragma once
#include <string>

// The desktop's "open" verb: an address in the default browser or mail program.
class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;
    // Returns false when the desktop had no handler for the address.
    virtual bool Open(const std::string& url) = 0;
};

class QtDesktopOpener : public DesktopOpener
{
public:
    bool Open(const std::string& url) override;
};
