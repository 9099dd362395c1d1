#pragma once
#include "platform/SettingsBackend.h"

#include <map>

// Settings in an INI file of their own, where the system has no settings store of its own, owner only (0600 in a 0700
// folder), replaced atomically on every write so that a failed write leaves the previous file whole. Bytes that would
// break a "name=value" line or be lost by editors are written as %XX.
class IniSettingsFile : public SettingsBackend
{
public:
    explicit IniSettingsFile(std::string filePath);

    // $XDG_CONFIG_HOME/Velmora/Daubmate.conf (~/.config when the variable is not set).
    static std::string DefaultFilePath();

    Found Read(const std::string& name) const override;
    bool Write(const Changes& changes) override;
    std::string Location() const override { return m_filePath; }

private:
    // Nothing when the file exists but cannot be read; an absent file is empty.
    std::optional<std::map<std::string, std::string>> ReadFile() const;
    bool WriteFile(const std::map<std::string, std::string>& values) const;

    std::string m_filePath;
};
