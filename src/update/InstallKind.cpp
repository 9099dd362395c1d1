/*
 * Decides whether this copy may replace its own files, and words the notice shown when it may not;
 * both notices open with the same sentence, which names the version when one is given.
 */
#include "update/InstallKind.h"

#include "platform/Files.h"

#include <filesystem>

namespace fs = std::filesystem;

bool IsManagedInstall(const std::string& programPath)
{
    std::error_code ec;
    // Links are resolved first, so a link under /usr is judged by the file it points to; a program
    // that does not exist fails here and counts as not managed.
    const fs::path program = fs::canonical(PathFromUtf8(programPath), ec);
    if (ec)
        return false;
    const std::string path = Utf8FromPath(program);
    if (!path.starts_with("/usr/") || path.starts_with("/usr/local/"))
        return false;
    return OwnedBySystem(path);
}

bool CanWriteFolder(const std::string& folder)
{
    std::error_code ec;
    fs::path existing = fs::absolute(PathFromUtf8(folder), ec);
    if (ec)
        return false;
    // Example: for /opt/a/b where only /opt exists, /opt is tested; has_relative_path ends the
    // climb at the root.
    while (!fs::exists(existing, ec) && existing.has_relative_path())
        existing = existing.parent_path();
    return fs::is_directory(existing, ec) && CanCreateFilesIn(Utf8FromPath(existing));
}

namespace {
std::string Available(const std::string& newVersion)
{
    return newVersion.empty() ? "A new version of Daubmate is available" : "Daubmate " + newVersion + " is available";
}
} // namespace

std::string ManagedUpdateText(const std::string& newVersion)
{
    return Available(newVersion) +
           ".\rThis copy was installed with the system's package manager, which also installs its updates "
           "(for example: sudo apt update && sudo apt upgrade).";
}

std::string UnwritableUpdateText(const std::string& newVersion, const std::string& folder)
{
    return Available(newVersion) + ", but this copy cannot update itself: it may not write to " + folder +
           ".\rWhoever installed Daubmate here can install the update.";
}
