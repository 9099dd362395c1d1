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

// Addresses written by others (the service, chat users) reach the desktop only as web pages or,
// from chat text, mail addresses: other schemes (file:, smb:, registered handlers) could open
// local files or start programs. Schemes are matched without regard to case.
bool IsWebAddress(const std::string& url);  // http:// or https://
bool IsMailAddress(const std::string& url); // mailto:

class QtDesktopOpener : public DesktopOpener
{
public:
    bool Open(const std::string& url) override;
};
