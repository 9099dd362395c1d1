/*
 * Keeps secrets in the Windows Credential Manager as generic credentials, whose target is a fixed
 * prefix plus the secret's name. Values are Windows-1252 strings in the program and UTF-16 in the
 * credential blob, converted on each Store and Lookup. Lookup also reports when the credential was
 * last written, in Unix seconds.
 */
#include "platform/Codec1252.h"
#include "platform/SecretStore.h"

#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

namespace {
// The Windows Credential Manager: secrets of the signed-in user, protected by the system for
// that user, one generic credential per name.
class CredentialStore : public SecretStore
{
public:
    bool IsAvailable() override { return true; }

    Found Lookup(const std::string& name) override
    {
        CREDENTIALW* credential = nullptr;
        // A missing credential is Nothing and any other read failure is Unreadable, so callers can
        // tell an absent secret from one they cannot read.
        if (!::CredReadW(Target(name).c_str(), CRED_TYPE_GENERIC, 0, &credential))
            return {::GetLastError() == ERROR_NOT_FOUND ? Found::State::Nothing : Found::State::Unreadable, {}, 0};
        // The blob holds the text as UTF-16, as the Credential Manager shows it; ours are Windows-1252.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(credential->CredentialBlob),
                                                credential->CredentialBlobSize / 2);
        // The value is copied out before CredFree releases the credential that CredReadW
        // allocated.
        Found found{Found::State::Value, QStringToCp1252(text), WrittenSeconds(credential->LastWritten)};
        ::CredFree(credential);
        return found;
    }

    bool Store(const std::string& name, const std::string& value) override
    {
        const std::wstring target = Target(name);
        const std::wstring text = Cp1252ToQString(value).toStdWString();
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = const_cast<wchar_t*>(target.c_str());
        // The size is in bytes, so a 5-character value takes 10.
        credential.CredentialBlobSize = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        credential.CredentialBlob = reinterpret_cast<BYTE*>(const_cast<wchar_t*>(text.data()));
        // Local-machine persistence keeps the credential for this user across logon sessions.
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        credential.UserName = const_cast<wchar_t*>(L"Daubmate");
        return ::CredWriteW(&credential, 0) != FALSE;
    }

    bool Remove(const std::string& name) override
    {
        // Deleting a credential that does not exist counts as success.
        return ::CredDeleteW(Target(name).c_str(), CRED_TYPE_GENERIC, 0) || ::GetLastError() == ERROR_NOT_FOUND;
    }

private:
    static std::wstring Target(const std::string& name)
    {
        return L"Velmora/Daubmate/" + QString::fromStdString(name).toStdWString();
    }

    static int64_t WrittenSeconds(const FILETIME& time)
    {
        // 100-nanosecond steps since 1601.
        const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
        constexpr uint64_t From1601To1970 = 11644473600ULL;
        // Dividing by ten million gives seconds since 1601, and subtracting the offset moves them
        // to 1970; 116444736000000000 ticks gives 0. A zero time stays 0 instead of wrapping below
        // 1970.
        return ticks == 0 ? 0 : static_cast<int64_t>(ticks / 10000000ULL - From1601To1970);
    }
};
} // namespace

std::shared_ptr<SecretStore> DesktopSecretStore()
{
    return std::make_shared<CredentialStore>();
}
