#include "platform/Files.h"

#include "platform/win/WindowsText.h"

#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <random>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

bool EnsurePrivateFolder(const std::string& path)
{
    // Folders under the user's profile are private to the user by their inherited access list;
    // what is left to refuse is a link planted in their place.
    if (path.empty())
        return false;
    const std::wstring wide = WideFromUtf8(path);
    if (!::CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool MakeOwnerOnlyFolder(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(WideFromUtf8(folder)), ec);
    return !ec;
}

bool FlushToDisk(int descriptor)
{
    return descriptor < 0 || ::_commit(descriptor) == 0;
}

bool FlushToDisk(std::FILE* file)
{
    return std::fflush(file) == 0 && ::_commit(::_fileno(file)) == 0;
}

bool FlushFolderToDisk(const std::string&)
{
    return true; // NTFS makes the rename itself durable
}

namespace {
// The template with its trailing "XXXXXX" made into random letters; empty for a bad template.
std::string UniqueName(const std::string& pathTemplate)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random{std::random_device{}()};
    if (pathTemplate.size() < 6 || pathTemplate.compare(pathTemplate.size() - 6, 6, "XXXXXX") != 0)
        return {};
    std::string candidate = pathTemplate;
    for (size_t i = candidate.size() - 6; i < candidate.size(); ++i)
        candidate[i] = Letters[random() % (sizeof Letters - 1)];
    return candidate;
}
} // namespace

bool CreateUniqueFolder(std::string& pathTemplate)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = UniqueName(pathTemplate);
        if (candidate.empty())
            return false;
        if (::CreateDirectoryW(WideFromUtf8(candidate).c_str(), nullptr)) {
            pathTemplate = candidate;
            return true;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

std::FILE* CreateUniqueFile(std::string& pathTemplate)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = UniqueName(pathTemplate);
        if (candidate.empty())
            return nullptr;
        int fd = -1;
        const errno_t error =
            ::_wsopen_s(&fd, WideFromUtf8(candidate).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT,
                        _SH_DENYNO, _S_IREAD | _S_IWRITE);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return nullptr;
        std::FILE* file = ::_fdopen(fd, "wb");
        if (file == nullptr) {
            ::_close(fd);
            ::_wunlink(WideFromUtf8(candidate).c_str());
            return nullptr;
        }
        pathTemplate = candidate;
        return file;
    }
    return nullptr;
}

bool OwnedBySystem(const std::string&)
{
    return false; // no package manager installs the client on Windows
}

bool CanCreateFilesIn(const std::string& folder)
{
    // Access lists decide, so the only sure answer is to try.
    std::string probe = folder + "\\daubmate-write-XXXXXX";
    std::FILE* file = CreateUniqueFile(probe);
    if (file == nullptr)
        return false;
    std::fclose(file);
    ::_wunlink(WideFromUtf8(probe).c_str());
    return true;
}

std::filesystem::path PathFromUtf8(std::string_view text)
{
    return std::filesystem::path(WideFromUtf8(std::string(text)));
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    return Utf8FromWide(path.wstring());
}

std::string ComparablePath(const std::string& path)
{
    std::wstring wide = PathFromUtf8(path).lexically_normal().wstring();
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';
    // The file system's own rule for case: uppercase by the system's table.
    ::CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return Utf8FromWide(wide);
}

SystemFolders CurrentSystemFolders()
{
    wchar_t windows[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
    wchar_t programs[MAX_PATH] = {};
    DWORD size = sizeof programs;
    // A 32-bit program reads the folder of 32-bit programs here ("Program Files (x86)" on a
    // 64-bit Windows), where it is installed itself.
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", L"ProgramFilesDir",
                       RRF_RT_REG_SZ, nullptr, programs, &size) != ERROR_SUCCESS)
        programs[0] = L'\0';
    return {length > 0 && length < MAX_PATH ? Utf8FromWide(windows) : std::string(), Utf8FromWide(programs)};
}

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    return ::_wfopen(WideFromUtf8(path).c_str(), WideFromUtf8(mode).c_str());
}
