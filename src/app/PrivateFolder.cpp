#include "app/PrivateFolder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool EnsurePrivateFolder(const std::string& path)
{
    if (path.empty() || (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST))
        return false;
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

std::string FirstPrivateFolder(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders)
        if (EnsurePrivateFolder(folder))
            return folder;
    return {};
}
