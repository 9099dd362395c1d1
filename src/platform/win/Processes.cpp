#include "platform/Processes.h"

#include "platform/win/WindowsText.h"

#include <memory>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

long CurrentProcessId()
{
    return static_cast<long>(::GetCurrentProcessId());
}

bool ProcessIsRunning(long pid)
{
    if (pid <= 0)
        return false;
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return ::GetLastError() == ERROR_ACCESS_DENIED; // it exists, but is not ours to watch
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

std::string CurrentUserKey()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return "user";
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto buffer = std::make_unique<char[]>(size);
    std::string key = "user";
    wchar_t* text = nullptr;
    if (::GetTokenInformation(token, TokenUser, buffer.get(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text)) {
        key = Utf8FromWide(text);
        ::LocalFree(text);
    }
    ::CloseHandle(token);
    return key;
}

bool RunningAsSuperuser()
{
    return false; // the client never asks for elevation (its manifest runs it as the invoker)
}
