#pragma once
// The version resource an executable of ours carries (a VERSIONINFO resource on Windows, a note
// section on ELF systems), read as key/value texts: "FileVersion" ("1.2.3.4"), "Translation"
// ("040904E4") and the descriptive texts ("CompanyName", "LegalCopyright", ...).
#include <map>
#include <optional>
#include <string>

// Nothing when the file carries no readable version resource.
std::optional<std::map<std::string, std::string>> ReadVersionResource(const std::string& fileName);

// The running executable's path.
std::string OwnExecutablePath();
