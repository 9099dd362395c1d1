// The Windows mechanisms under the client's settings and its single instance, read back the way
// Windows itself keeps them: the registry key and its REG_SZ values, the Credential Manager's
// entry for the stored log-in, the named semaphore.
#include "app/SettingsStore.h"
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

namespace {
// Every helper and Clear work on this one key under HKEY_CURRENT_USER.
constexpr const wchar_t* Key = L"Software\\Velmora\\Daubmate";

std::optional<std::wstring> RegistryText(const wchar_t* name)
{
    // RegGetValueW counts size in bytes, so this buffer takes 1024 bytes. A longer value, a
    // missing one or one that is not REG_SZ all give nullopt.
    wchar_t text[512] = {};
    DWORD size = sizeof text;
    if (::RegGetValueW(HKEY_CURRENT_USER, Key, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(text);
}

bool CredentialExists(const wchar_t* target)
{
    PCREDENTIALW credential = nullptr;
    // CredReadW allocates the credential, which must be freed with CredFree; only whether it
    // exists is checked.
    if (!::CredReadW(target, CRED_TYPE_GENERIC, 0, &credential))
        return false;
    ::CredFree(credential);
    return true;
}

// The user's own key and credential, as the client of this prefix would have them: taken away
// before and after each test.
struct WindowsSettings : ::testing::Test
{
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    // The results are ignored, because before the first test there may be neither a key nor a
    // credential to delete.
    static void Clear()
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Key);
        ::CredDeleteW(L"Velmora/Daubmate/Daubmate", CRED_TYPE_GENERIC, 0);
    }
};

TEST_F(WindowsSettings, ValuesAreRegistryStringsAndTheLogInIsACredential)
{
    SettingsStore settings = SettingsStore::ForCurrentUser();
    EXPECT_EQ(settings.Location(), "HKEY_CURRENT_USER\\Software\\Velmora\\Daubmate");
    ASSERT_TRUE(settings.WriteValue(SettingsValue::SitesOrder, "3;1;2;"));
    // The store is given the byte 0xEB, and the registry is expected to hold the wide character
    // U+00EB; reading it back must give the same byte.
    ASSERT_TRUE(settings.WriteValue(SettingsValue::Contacts, "Zo\xEB;bingofan;")); // Windows-1252
    ASSERT_TRUE(WriteStoredLogin(settings, "demo", "s3cret;pw"));

    EXPECT_EQ(RegistryText(L"SitesOrder"), L"3;1;2;");
    EXPECT_EQ(RegistryText(L"Contacts"), L"Zo\u00EB;bingofan;");
    EXPECT_FALSE(RegistryText(L"Daubmate")) << "the password is not in the registry";
    EXPECT_TRUE(CredentialExists(L"Velmora/Daubmate/Daubmate"));

    const SettingsStore again = SettingsStore::ForCurrentUser();
    EXPECT_EQ(again.ReadValue(SettingsValue::Contacts), "Zo\xEB;bingofan;");
    const std::optional<StoredLogin> login = ReadStoredLogin(again);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->UserName, "demo");
}

TEST_F(WindowsSettings, ALogInLeftInTheClearByAnOlderCopyMovesToTheCredentialManager)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, Key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The log-in is written straight into the registry as "user;password;", and the size in bytes
    // includes the terminating null.
    const std::wstring old = L"demo;demo123;";
    ::RegSetValueExW(key, L"Daubmate", 0, REG_SZ, reinterpret_cast<const BYTE*>(old.c_str()),
                     static_cast<DWORD>((old.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);

    // Reading the log-in must both return the password and move it into the credential, which the
    // checks below confirm.
    const std::optional<StoredLogin> login = ReadStoredLogin(SettingsStore::ForCurrentUser());
    ASSERT_TRUE(login);
    EXPECT_EQ(login->Password, "demo123");
    EXPECT_FALSE(RegistryText(L"Daubmate")) << "no longer in the clear";
    EXPECT_TRUE(CredentialExists(L"Velmora/Daubmate/Daubmate"));
}

TEST(WindowsInstance, TheRunningClientHoldsTheNamedSemaphore)
{
    const auto opened = [] {
        // The probe closes its handle at once, so the probe by itself never keeps the semaphore
        // alive.
        const HANDLE semaphore = ::OpenSemaphoreW(SYNCHRONIZE, FALSE, L"SemaphoreName");
        if (semaphore)
            ::CloseHandle(semaphore);
        return semaphore != nullptr;
    };
    ASSERT_FALSE(opened()) << "another client runs in this prefix";
    {
        InstanceLock first("", "daubmate-test", "SemaphoreName");
        ASSERT_EQ(first.TryAcquire(), std::optional<bool>(true));
        EXPECT_TRUE(opened());
        InstanceLock second("", "daubmate-test", "SemaphoreName");
        // A second lock in the same process is still refused while the first one holds the name.
        EXPECT_EQ(second.TryAcquire(), std::optional<bool>(false));
    }
    // Once both locks are destroyed and no handle to the named semaphore remains, opening it by
    // name fails.
    EXPECT_FALSE(opened()) << "let go with the lock";
}
} // namespace
