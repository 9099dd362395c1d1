#include "app/SettingsStore.h"

#include "app/IniSettingsFile.h"
#include "service/Text.h"

#include <QDateTime>

namespace {
// Beside a secret kept in the plain store: when it was written (seconds since 1970), to tell it
// from an older copy left in the secret store.
std::string WrittenKey(const std::string& name)
{
    return name + "Written";
}

int64_t ParseSeconds(const std::string& text)
{
    int64_t seconds = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || seconds > INT64_MAX / 10 - 9)
            return 0;
        seconds = seconds * 10 + (c - '0');
    }
    return seconds;
}
} // namespace

SettingsStore::SettingsStore(std::string filePath, std::shared_ptr<SecretStore> secrets)
    : SettingsStore(std::make_unique<IniSettingsFile>(std::move(filePath)), std::move(secrets))
{}

SettingsStore::SettingsStore(std::unique_ptr<SettingsBackend> values, std::shared_ptr<SecretStore> secrets)
    : m_values(std::move(values)), m_secrets(std::move(secrets))
{}

SettingsStore SettingsStore::ForCurrentUser()
{
    std::unique_ptr<SettingsBackend> values = SystemSettingsBackend();
    if (!values)
        values = std::make_unique<IniSettingsFile>(IniSettingsFile::DefaultFilePath());
    return SettingsStore(std::move(values), DesktopSecretStore());
}

bool SettingsStore::IsSecret(const std::string& name) const
{
    return name == SettingsValue::StoredLogin && m_secrets && m_secrets->IsAvailable();
}

std::string SettingsStore::ReadValue(const std::string& name) const
{
    return ReadValueIfReadable(name).value_or(std::string());
}

std::optional<std::string> SettingsStore::ReadValueIfReadable(const std::string& name) const
{
    const SettingsBackend::Found plain = m_values->Read(name);
    if (!IsSecret(name))
        return plain.readable ? plain.value.value_or(std::string()) : std::optional<std::string>();

    const SettingsBackend::Found written = m_values->Read(WrittenKey(name));
    const int64_t plainWritten = written.value ? ParseSeconds(*written.value) : 0;
    using State = SecretStore::Found::State;
    const SecretStore::Found secret = m_secrets->Lookup(name);
    // A plain copy was written while the secret store could not take it, so it is the newer
    // one, unless the secret store says otherwise (a copy without a time predates it).
    if (plain.value && !(secret.state == State::Value && plainWritten != 0 && secret.written > plainWritten)) {
        // Kept in the clear by an older copy or while the secret store was away: it moves to the
        // secret store now, where it can.
        if (secret.state != State::Unreadable && m_secrets->Store(name, *plain.value))
            m_values->Write({{name, std::nullopt}, {WrittenKey(name), std::nullopt}});
        return plain.value;
    }
    if (secret.state == State::Value)
        return secret.value;
    if (secret.state == State::Unreadable || !plain.readable)
        return std::nullopt;
    return std::string();
}

bool SettingsStore::WriteValue(const std::string& name, const std::string& text)
{
    const bool secret = IsSecret(name);
    if (secret && m_secrets->Store(name, text)) {
        // No copy of the secret stays behind in the plain store. Should that clean-up fail, the
        // value is still stored and the old copy stays where it was, as without a secret store.
        if (m_values->Read(name).value || m_values->Read(WrittenKey(name)).value)
            m_values->Write({{name, std::nullopt}, {WrittenKey(name), std::nullopt}});
        return true;
    }
    SettingsBackend::Changes changes = {{name, text}};
    if (name == SettingsValue::StoredLogin)
        changes.emplace_back(WrittenKey(name), std::to_string(QDateTime::currentSecsSinceEpoch()));
    if (!m_values->Write(changes))
        return false;
    // Only one stored copy: an older one in a secret store that refused this value goes, where it can.
    if (secret)
        m_secrets->Remove(name);
    return true;
}

std::optional<StoredLogin> ParseStoredLogin(const std::string& value)
{
    const std::vector<std::string> pieces = SplitString(value, ';');
    if (pieces.size() < 2)
        return std::nullopt;
    return StoredLogin{pieces[0], pieces[1]};
}

std::optional<StoredLogin> ReadStoredLogin(const SettingsStore& settings)
{
    return ParseStoredLogin(settings.ReadValue(SettingsValue::StoredLogin));
}

StoredLoginRead TryReadStoredLogin(const SettingsStore& settings)
{
    const std::optional<std::string> value = settings.ReadValueIfReadable(SettingsValue::StoredLogin);
    if (!value)
        return {std::nullopt, true};
    return {ParseStoredLogin(*value), false};
}

bool WriteStoredLogin(SettingsStore& settings, const std::string& userName, const std::string& password)
{
    return settings.WriteValue(SettingsValue::StoredLogin, userName + ";" + password + ";");
}
