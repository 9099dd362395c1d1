#pragma once
#include "platform/VersionResource.h"

#include <cstdint>
#include <string>

struct TFileVersion
{
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t release = 0;
    uint16_t build = 0;
    bool operator==(const TFileVersion&) const = default;
};

struct TVersionDescription
{
    std::string CompanyName;
    std::string FileDescription;
    std::string InternalName;
    std::string LegalCopyright;
    std::string LegalTrademarks;
    std::string OriginalFileName;
    std::string ProductVersion;
    std::string Comments;
};

// The file version from the version resource of an executable; zeros when the file has none.
TFileVersion ReadFileVersion(const std::string& fileName);

// The descriptive texts of the version resource; all empty when the file has none or it
// has no translation entry.
TVersionDescription ReadVersionInfo(const std::string& fileName);

// "major.minor.release.build" in decimal.
std::string FormatClientVersion(const TFileVersion& version);
