#include "platform/Processes.h"

#include "platform/win/WindowsText.h"

#include <memory>
#include <windows.h>
// After windows.h, which they need.
#include <sddl.h>
#include <shellapi.h>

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

namespace {
// One argument as the C runtime's command-line parser reads it back: quoted when it holds blanks
// or quotes, with the backslashes before a quote doubled.
std::wstring QuotedArgument(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}
} // namespace

bool StartDetachedProgram(const std::string& program, const std::vector<std::string>& args)
{
    const std::wstring path = WideFromUtf8(program);
    std::wstring commandLine = QuotedArgument(path);
    for (const std::string& arg : args)
        commandLine += L" " + QuotedArgument(WideFromUtf8(arg));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr,
                          nullptr, &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

std::vector<std::string> ProgramArguments(int, char**)
{
    // The narrow arguments are in the ANSI code page; the wide command line holds every name whole.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return args;
}

std::string ExecutableFileName(const std::string& name)
{
    return name + ".exe";
}

bool RunningProgramFilesAreLocked()
{
    return true;
}
