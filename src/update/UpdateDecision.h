#pragma once
#include "update/UpdateSettings.h"

#include <string>
#include <vector>

class IniFile;

// One published file of the control file (a [fileN] section), its paths with macros expanded.
struct TFileDescription
{
    std::string URL;
    std::string TargetDir;
    std::string LocalVersion;
    std::string NewVersion;
    int NewSize = 0;
    // The bytes as served ("filesize"), 0 when not given; a longer download is refused.
    int FileSize = 0;
    int NewCheckSum = -1;
    std::string NewDate;
    std::string NewTime;
    std::string Sha256;
    bool Compressed = false;
};

// Whether a published file is newer than the local one: no version, size or checksum given,
// or no local file named, is newer; a checksum decides when given, then a size (a missing or
// empty local file is never older), then the versions (a local file without one is never
// older).
bool NeedsUpdate(const std::string& newVersion, const std::string& localFile, int checksum, int size,
                 const UpdateSettings& settings);

// Whether [update] announces something newer than what is installed: by date when it has one
// (the local file's last change against the publication date), else unconditionally, else by
// NeedsUpdate on [update] localversion.
bool CheckForUpdate(const IniFile& ini, const UpdateSettings& settings);

// The [fileN] sections, N from 1 to [files] count.
std::vector<TFileDescription> ReadFileList(const IniFile& ini, const UpdateSettings& settings);

// Whether a published file is to be fetched: by date when it names a local file and a date (a
// missing local file is fetched), else by NeedsUpdate.
bool SelectFile(const TFileDescription& file, const UpdateSettings& settings);

// A control-file value with its macros expanded, blanks around it dropped.
std::string ExpandControlValue(const std::string& value, const UpdateSettings& settings);
