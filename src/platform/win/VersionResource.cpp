/*
 * Reads a file's version resource into a map from entry name to text, and finds the running
 * executable's own path. The numeric file version comes from the fixed block; the descriptive
 * texts come from the string table of the first listed translation. A file without a resource
 * gives no map at all. A resource without a translation gives a map holding at most FileVersion.
 */
#include "platform/VersionResource.h"

#include "platform/win/WindowsText.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <windows.h>

namespace {
// The string-table entries looked up; any absent from the file is left out of the map, and
// FileVersion comes from the fixed block instead.
constexpr const char* TextKeys[] = {"CompanyName",     "FileDescription",  "InternalName",   "LegalCopyright",
                                    "LegalTrademarks", "OriginalFileName", "ProductVersion", "Comments"};
} // namespace

std::optional<std::map<std::string, std::string>> ReadVersionResource(const std::string& fileName)
{
    const std::wstring file = WideFromUtf8(fileName);
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &handle);
    if (size == 0)
        return std::nullopt;
    auto data = std::make_unique<char[]>(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.get()))
        return std::nullopt;

    std::map<std::string, std::string> entries;
    void* value = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(data.get(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        char text[64];
        std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", fixed->dwFileVersionMS >> 16,
                      fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF);
        entries["FileVersion"] = text;
    }
    // The texts are read in the first translation the resource names: language, then code page,
    // as eight hexadecimal digits ("040904E4").
    if (!::VerQueryValueW(data.get(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return entries;
    const auto* pair = static_cast<const WORD*>(value);
    wchar_t translation[9];
    // Nine characters hold the eight hex digits plus the terminator.
    std::swprintf(translation, 9, L"%04X%04X", pair[0], pair[1]);
    entries["Translation"] = Utf8FromWide(translation);
    for (const char* key : TextKeys) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\") + translation + L"\\" + WideFromUtf8(key);
        // An entry that is present but has no text is left out.
        if (::VerQueryValueW(data.get(), path.c_str(), &value, &length) && length > 0)
            entries[key] = Utf8FromWide(static_cast<const wchar_t*>(value));
    }
    return entries;
}

std::string OwnExecutablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // n equal to the buffer size means the path was cut short; the buffer doubles (260, 520,
        // ...) until the path fits.
        if (n < buffer.size()) {
            buffer.resize(n);
            return Utf8FromWide(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}
