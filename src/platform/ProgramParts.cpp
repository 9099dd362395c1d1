#include "platform/ProgramParts.h"

#include "BuildConfig.h"
#include "platform/VersionInfo.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string ProgramPartsFolder(const std::string& executablePath)
{
    const std::string program = executablePath.empty() ? OwnExecutablePath() : executablePath;
    const fs::path folder = (fs::path(program).parent_path() / BuildConfig::PartsFolderFromBin).lexically_normal();
    // "bin/." is the folder itself, without a separator at its end.
    return (folder.has_filename() ? folder : folder.parent_path()).string();
}

std::string ProgramPart(const std::string& name, const std::string& executablePath)
{
    return (fs::path(ProgramPartsFolder(executablePath)) / name).string();
}
