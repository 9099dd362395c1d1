#pragma once
// Where the user's plain settings live between runs: the system's settings store where it has
// one (the registry on Windows), else a file of the program's own. Values are Windows-1252 texts under short names;
// each access reads or writes the store itself, nothing is cached.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SettingsBackend
{
public:
    struct Found
    {
        bool readable = true;             // false: the store exists but cannot be read now
        std::optional<std::string> value; // nothing when the name has no value
    };
    using Changes = std::vector<std::pair<std::string, std::optional<std::string>>>;

    virtual ~SettingsBackend() = default;
    virtual Found Read(const std::string& name) const = 0;
    // Sets each named value, or removes it for nothing. False when they could not be stored; a
    // store that cannot be read is then left as it was, so that its other values are not lost.
    virtual bool Write(const Changes& changes) = 0;
    // Where the values are, for messages: a file's path or a registry key.
    virtual std::string Location() const = 0;
};

// The current user's key in the system's settings store (HKCU\Software\Velmora\Daubmate on
// Windows); nothing where the system keeps no settings for programs.
std::unique_ptr<SettingsBackend> SystemSettingsBackend();
