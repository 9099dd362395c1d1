#pragma once
#include "platform/SecretStore.h"
#include "platform/SettingsBackend.h"

#include <memory>
#include <optional>
#include <string>

// The names of the client's settings.
namespace SettingsValue {
inline constexpr const char* StoredLogin = "Daubmate";
inline constexpr const char* SitesOrder = "SitesOrder";
inline constexpr const char* AlertState = "AlertState";
inline constexpr const char* Contacts = "Contacts";
inline constexpr const char* ContactsAlert = "ContactsAlert";
// Written by the client: the highest update control-file serial it has acted on.
inline constexpr const char* UpdateSerial = "UpdateSerial";
// Set by hand when needed (NetworkSettings.h): another service address, network deadlines, and
// certificate authorities trusted besides the system's.
inline constexpr const char* ServiceHost = "ServiceHost";
inline constexpr const char* ConnectTimeout = "ConnectTimeout";
inline constexpr const char* IdleTimeout = "IdleTimeout";
inline constexpr const char* CaFile = "CAFile";
} // namespace SettingsValue

// The per-user settings: a handful of text values (Windows-1252 bytes) kept between runs, in
// the system's settings store where it has one (the registry on Windows), else in an owner-only
// INI file (IniSettingsFile). Each access reads or writes the store on the spot; nothing is
// cached. The stored log-in holds a password: it goes to the desktop's secret store when one takes
// it, and then no copy stays in the plain store; when the secret store cannot take it, the plain
// store does (with the time of writing) and the secret store's copy is removed where it can be.
// Should both hold one (the secret store was out of reach at the write), the newer one is read;
// a plain copy that is read moves to the secret store when it can take it.
class SettingsStore
{
public:
    // filePath: an INI file; secrets: the secret store, or nullptr to keep every value in the file.
    explicit SettingsStore(std::string filePath, std::shared_ptr<SecretStore> secrets = nullptr);
    SettingsStore(std::unique_ptr<SettingsBackend> values, std::shared_ptr<SecretStore> secrets);

    // The system's store, or $XDG_CONFIG_HOME/Velmora/Daubmate.conf (~/.config when the variable
    // is not set), with the desktop's secret store.
    static SettingsStore ForCurrentUser();

    // Where the plain values are, for messages.
    std::string Location() const { return m_values->Location(); }

    // The value's text; empty when it does not exist or cannot be read.
    std::string ReadValue(const std::string& name) const;
    // The same, but nullopt when the value may exist and cannot be read now (the store cannot be
    // read, or the secret store holding it stays locked).
    std::optional<std::string> ReadValueIfReadable(const std::string& name) const;
    // Creates or replaces the value; false when it could not be stored (the old value is kept).
    bool WriteValue(const std::string& name, const std::string& text);

private:
    bool IsSecret(const std::string& name) const;

    std::unique_ptr<SettingsBackend> m_values;
    std::shared_ptr<SecretStore> m_secrets;
};

// The stored log-in: user name + ";" + password + ";" as typed.
struct StoredLogin
{
    std::string UserName;
    std::string Password;
};

// Splits the stored log-in at ";" (pieces trimmed, empty pieces dropped): the first piece is the
// user name, the second the password. Fewer than two pieces count as no stored log-in.
std::optional<StoredLogin> ParseStoredLogin(const std::string& value);
// Nothing when none is stored, none usable, or it cannot be read.
std::optional<StoredLogin> ReadStoredLogin(const SettingsStore& settings);

// What reading the stored log-in found, telling a log-in that cannot be read now (a locked
// keyring whose prompt was dismissed) from none at all.
struct StoredLoginRead
{
    std::optional<StoredLogin> login;
    bool unreadable = false;
};
StoredLoginRead TryReadStoredLogin(const SettingsStore& settings);
bool WriteStoredLogin(SettingsStore& settings, const std::string& userName, const std::string& password);
