#pragma once
#include <string>

// Every message box of the client goes through this interface, so that tests can read what
// the user would have seen and answer questions. Texts are Windows-1252; "\r" breaks a line.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // Modal box with the error icon and OK.
    virtual void Error(const std::string& text) = 0;
    // Modal box with the information icon and OK.
    virtual void Information(const std::string& text) = 0;
    // Modal question with Yes and No; true for Yes.
    virtual bool Confirm(const std::string& text) = 0;
    // Modal box without icon and with OK.
    virtual void Plain(const std::string& text) = 0;
};
