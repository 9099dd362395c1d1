/*
 * POSIX versions of the program's file helpers: private folders, durable writes, unique temporary
 * names, ownership and permission checks, and UTF-8 path conversion, which here passes the bytes
 * as they are.
 */
#include "platform/Files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

bool EnsurePrivateFolder(const std::string& path)
{
    if (path.empty() || (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST))
        return false;
    struct stat info = {};
    // lstat does not follow a link, so a symlink at path fails S_ISDIR; a folder that already
    // existed with mode 0755 fails because 0755 & 077 is 055.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

bool MakeOwnerOnlyFolder(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // create_directories succeeds on an existing folder, and only the last folder is set to 0700.
    return !ec && ::chmod(folder.c_str(), 0700) == 0;
}

bool FlushToDisk(int descriptor)
{
    return ::fsync(descriptor) == 0;
}

bool FlushToDisk(std::FILE* file)
{
    // fflush moves stdio's buffer to the descriptor first; fsync alone would miss those bytes.
    return std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
}

bool FlushFolderToDisk(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::FILE* CreateUniqueFile(std::string& pathTemplate)
{
    // mkostemp rewrites the trailing XXXXXX in place, so the caller's string ends up holding the
    // new file's name.
    const int fd = ::mkostemp(pathTemplate.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(pathTemplate.c_str());
    }
    return file;
}

bool CreateUniqueFolder(std::string& pathTemplate)
{
    return ::mkdtemp(pathTemplate.data()) != nullptr;
}

bool OwnedBySystem(const std::string& path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && info.st_uid == 0;
}

bool CanCreateFilesIn(const std::string& folder)
{
    return ::access(folder.c_str(), W_OK) == 0;
}

std::filesystem::path PathFromUtf8(std::string_view text)
{
    return std::filesystem::path(text);
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    return path.string();
}

std::string ComparablePath(const std::string& path)
{
    return std::filesystem::path(path).lexically_normal().string();
}

SystemFolders CurrentSystemFolders()
{
    return {"/usr/share", "/opt"};
}

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}
