/*
 * Writes and reads shell shortcut files through the COM ShellLink object, and finds the current
 * user's Desktop, Start Menu and Startup folders. WriteShortcutFile and ReadShortcutFile each hold
 * a ComScope for their whole body, so the thread stays in a COM apartment while the interfaces
 * live. Both release every interface they obtained before returning. Text goes to the shell as
 * UTF-16 through the WindowsText helpers and comes back as UTF-8.
 */
#include "platform/ShortcutFile.h"

#include "platform/win/WindowsText.h"

#include <filesystem>
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {
// The shell's objects are COM objects: this thread joins COM for as long as one is used (the GUI
// thread already has, which leaves it as it was).
class ComScope
{
public:
    // m_joined is set only when CoInitializeEx succeeded (S_OK or S_FALSE), so the destructor
    // balances exactly that call; a thread already in another apartment mode gets a failure and is
    // left untouched.
    ComScope() : m_joined(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope()
    {
        if (m_joined)
            ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool m_joined;
};

std::string HresultText(HRESULT result)
{
    return SystemErrorText(static_cast<unsigned long>(result));
}

std::string ShellFolder(const wchar_t* name, int csidl)
{
    wchar_t buffer[MAX_PATH * 2] = {};
    // RegGetValueW takes the buffer size in bytes, not characters.
    DWORD size = sizeof buffer;
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                       name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr, buffer, &size) == ERROR_SUCCESS)
        return Utf8FromWide(buffer);
    // The shell writes a value there only once some program asked it for that folder: in a new
    // profile (or Wine prefix) it may be missing, and the shell's own look-up answers.
    wchar_t path[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE lets the shell create the folder when it does not exist yet; on failure
    // the folder comes back as an empty string.
    if (FAILED(::SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return Utf8FromWide(path);
}
} // namespace

std::string ShortcutExtension()
{
    return ".lnk";
}

bool WriteShortcutFile(const std::string& path, const ShortcutTarget& target, std::string& error)
{
    const ComScope com;
    IShellLinkW* link = nullptr;
    HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                        reinterpret_cast<void**>(&link));
    if (FAILED(result)) {
        error = "Cannot create a shell link: " + HresultText(result);
        return false;
    }
    const std::wstring program = WideFromUtf8(target.program);
    // The setters' results are not checked: only creating the object, getting IPersistFile and
    // saving decide success.
    link->SetPath(program.c_str());
    link->SetArguments(WideFromUtf8(target.arguments).c_str());
    // The shortcut shows the program's first icon.
    link->SetIconLocation(program.c_str(), 0);
    link->SetWorkingDirectory(WideFromUtf8(target.workingFolder).c_str());
    IPersistFile* file = nullptr;
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(result)) {
        // TRUE makes the saved file the object's current file.
        result = file->Save(WideFromUtf8(path).c_str(), TRUE);
        file->Release();
    }
    link->Release();
    // result holds the QueryInterface failure or else the Save outcome, and the message reports
    // whichever it is.
    if (FAILED(result)) {
        error = "Cannot write the shortcut " + path + ": " + HresultText(result);
        return false;
    }
    return true;
}

UserShortcutFolders CurrentUserShortcutFolders()
{
    return {ShellFolder(L"Desktop", CSIDL_DESKTOPDIRECTORY), ShellFolder(L"Start Menu", CSIDL_STARTMENU),
            ShellFolder(L"Startup", CSIDL_STARTUP)};
}

std::optional<ShortcutTarget> ReadShortcutFile(const std::string& path)
{
    const ComScope com;
    IShellLinkW* link = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link))))
        return std::nullopt;
    std::optional<ShortcutTarget> target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(WideFromUtf8(path).c_str(), STGM_READ))) {
            wchar_t program[MAX_PATH * 2] = {}, arguments[1024] = {}, folder[MAX_PATH * 2] = {};
            // SLGP_RAWPATH returns the stored path with any environment variables unexpanded.
            link->GetPath(program, MAX_PATH * 2, nullptr, SLGP_RAWPATH);
            link->GetArguments(arguments, 1024);
            link->GetWorkingDirectory(folder, MAX_PATH * 2);
            // The name is the shortcut's file name without its extension.
            const std::wstring name = std::filesystem::path(WideFromUtf8(path)).stem().wstring();
            target = ShortcutTarget{Utf8FromWide(program), Utf8FromWide(arguments), Utf8FromWide(folder),
                                    Utf8FromWide(name)};
        }
        file->Release();
    }
    link->Release();
    // Stays empty unless the file loaded. A getter that fails leaves its zeroed buffer, so that
    // field reads back as empty text.
    return target;
}
