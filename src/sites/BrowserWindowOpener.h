#pragma once
#include <string>

// Opens the browser window "Daubmate Explorer" on an address, modally: returns once the user
// closed it. False when the window could not be opened.
class BrowserWindowOpener
{
public:
    virtual ~BrowserWindowOpener() = default;
    virtual bool Open(const std::string& url) = 0;
};
