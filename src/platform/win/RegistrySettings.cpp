/*
 * Keeps named settings as REG_SZ values under one key of the current user's registry hive, behind
 * the SettingsBackend interface that SystemSettingsBackend hands out. Names and values arrive as
 * Windows-1252 byte strings and are widened through the Qt codec before each call. Reads narrow
 * the stored UTF-16 back the same way. A missing key or value reads as no value, while other
 * registry failures mark the setting unreadable.
 */
#include "platform/Codec1252.h"
#include "platform/SettingsBackend.h"

#include <windows.h>

namespace {
constexpr const wchar_t* KeyPath = L"Software\\Velmora\\Daubmate";

std::wstring Wide(const std::string& text)
{
    return Cp1252ToQString(text).toStdWString();
}

// The current user's key HKCU\Software\Velmora\Daubmate, every value a REG_SZ string. Each access
// opens the key (creating it for a write), reads or writes, and closes it.
class RegistrySettings : public SettingsBackend
{
public:
    Found Read(const std::string& name) const override
    {
        HKEY key = nullptr;
        const LONG opened = ::RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath, 0, KEY_QUERY_VALUE, &key);
        // A missing key means nothing was ever written, so the read succeeds with no value; any
        // other open failure makes the setting unreadable.
        if (opened == ERROR_FILE_NOT_FOUND)
            return {true, std::nullopt};
        if (opened != ERROR_SUCCESS)
            return {false, std::nullopt};
        const std::wstring valueName = Wide(name);
        DWORD type = 0, size = 0;
        LONG result = ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
        Found found{true, std::nullopt};
        if (result == ERROR_SUCCESS && type == REG_SZ) {
            // The first query only sizes the data. One extra character leaves room for a
            // terminator the stored string may lack: for 10 bytes, text holds 6 characters and the
            // second query is offered 12 bytes.
            std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
            size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
            result =
                ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
            if (result == ERROR_SUCCESS) {
                // The size returned is in bytes; trailing nulls, whether stored or left from the
                // padding character, are then dropped.
                text.resize(size / sizeof(wchar_t));
                while (!text.empty() && text.back() == L'\0')
                    text.pop_back();
                found.value = QStringToCp1252(QString::fromStdWString(text));
            } else {
                found.readable = false;
            }
        } else if (result != ERROR_FILE_NOT_FOUND && result != ERROR_SUCCESS) {
            // A value of another type than REG_SZ counts as absent; only a query error other than
            // not-found makes the setting unreadable.
            found.readable = false;
        }
        ::RegCloseKey(key);
        return found;
    }

    bool Write(const Changes& changes) override
    {
        HKEY key = nullptr;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return false;
        // Every change is tried even after one fails; ok only records that at least one failed.
        bool ok = true;
        for (const auto& [name, value] : changes) {
            const std::wstring valueName = Wide(name);
            if (value) {
                const std::wstring text = Wide(*value);
                // The byte count includes the terminating null, as REG_SZ data expects.
                ok = ::RegSetValueExW(key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                      static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
                     ok;
            } else {
                const LONG removed = ::RegDeleteValueW(key, valueName.c_str());
                // Deleting a value that is already absent counts as success.
                ok = (removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND) && ok;
            }
        }
        ::RegCloseKey(key);
        return ok;
    }

    std::string Location() const override { return "HKEY_CURRENT_USER\\Software\\Velmora\\Daubmate"; }
};
} // namespace

std::unique_ptr<SettingsBackend> SystemSettingsBackend()
{
    return std::make_unique<RegistrySettings>();
}
