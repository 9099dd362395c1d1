#pragma once
#include <string>

// The per-user settings as the sites need them: one text value per name.
class SettingsValues
{
public:
    virtual ~SettingsValues() = default;
    // The value's text; empty when it does not exist or cannot be read.
    virtual std::string ReadValue(const std::string& name) = 0;
    // Creates or replaces the value; false when it could not be stored.
    virtual bool WriteValue(const std::string& name, const std::string& text) = 0;
};
