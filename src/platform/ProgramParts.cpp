#include "platform/ProgramParts.h"

#include "BuildConfig.h"
#include "platform/Files.h"
#include "platform/VersionInfo.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string ProgramPartsFolder(const std::string& executablePath)
{
    const std::string program = executablePath.empty() ? OwnExecutablePath() : executablePath;
    // Paths are UTF-8 text: a narrow path's own conversion on Windows is the system code page's,
    // which turns a folder such as "Zoë Smith" into another.
    const fs::path folder = (PathFromUtf8(program).parent_path() / BuildConfig::PartsFolderFromBin).lexically_normal();
    // "bin/." is the folder itself, without a separator at its end.
    return Utf8FromPath(folder.has_filename() ? folder : folder.parent_path());
}

std::string ProgramPart(const std::string& name, const std::string& executablePath)
{
    return Utf8FromPath(PathFromUtf8(ProgramPartsFolder(executablePath)) / PathFromUtf8(name));
}
