#include "app/SettingsStore.h"

#include "service/Text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include "platform/Files.h"

namespace {
constexpr const char* Section = "[Daubmate]";

// Beside a secret kept in the file: when it was written (seconds since 1970), to tell it from an
// older copy left in the keyring.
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

// Bytes that would break a "name=value" line or be lost by editors (blanks at the ends, control
// codes, bytes above 126) are written as %XX, and so is "%" itself.
bool NeedsEscape(unsigned char c)
{
    return c <= ' ' || c >= 0x7F || c == '%';
}

std::string EscapeValue(const std::string& text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string UnescapeValue(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::map<std::string, std::string> ParseIni(const QByteArray& content)
{
    std::map<std::string, std::string> values;
    for (const QByteArray& rawLine : content.split('\n')) {
        const std::string line = Trim(std::string_view(rawLine.constData(), static_cast<size_t>(rawLine.size())));
        if (line.empty() || line.front() == '[' || line.front() == ';' || line.front() == '#')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        values[Trim(std::string_view(line).substr(0, equals))] =
            UnescapeValue(std::string_view(line).substr(equals + 1));
    }
    return values;
}
} // namespace

SettingsStore::SettingsStore(std::string filePath, std::shared_ptr<SecretStore> secrets)
    : m_filePath(std::move(filePath)), m_secrets(std::move(secrets))
{}

SettingsStore SettingsStore::ForCurrentUser()
{
    return SettingsStore(DefaultFilePath(), DesktopSecretStore());
}

std::string SettingsStore::DefaultFilePath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QFile::encodeName(config + "/Velmora/Daubmate.conf").toStdString();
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
    const auto values = ReadFile();
    std::optional<std::string> inFile;
    int64_t fileWritten = 0;
    if (values) {
        if (const auto found = values->find(name); found != values->end())
            inFile = found->second;
        if (const auto found = values->find(WrittenKey(name)); found != values->end())
            fileWritten = ParseSeconds(found->second);
    }
    if (!IsSecret(name))
        return values ? inFile.value_or(std::string()) : std::optional<std::string>();

    using State = SecretStore::Found::State;
    const SecretStore::Found secret = m_secrets->Lookup(name);
    // A copy in the file was written while the keyring could not take it, so it is the newer
    // one, unless the keyring says otherwise (a file without a time predates the keyring).
    if (inFile && !(secret.state == State::Value && fileWritten != 0 && secret.written > fileWritten))
        return inFile;
    if (secret.state == State::Value)
        return secret.value;
    if (secret.state == State::Unreadable || !values)
        return std::nullopt;
    return std::string();
}

bool SettingsStore::WriteValue(const std::string& name, const std::string& text)
{
    const bool secret = IsSecret(name);
    if (secret && m_secrets->Store(name, text)) {
        // No copy of the secret stays behind in the file. Should that clean-up fail, the value
        // is still stored and the old copy sits in the owner-only file, as without a keyring.
        std::optional<std::map<std::string, std::string>> values = ReadFile();
        if (values && (values->erase(name) + values->erase(WrittenKey(name))) != 0)
            WriteFile(*values);
        return true;
    }
    std::optional<std::map<std::string, std::string>> values = ReadFile();
    // A file that exists but cannot be read is not replaced: its other values would be lost.
    if (!values)
        return false;
    (*values)[name] = text;
    if (name == SettingsValue::StoredLogin)
        (*values)[WrittenKey(name)] = std::to_string(QDateTime::currentSecsSinceEpoch());
    if (!WriteFile(*values))
        return false;
    // Only one stored copy: an older one in a keyring that refused this value goes, where it can.
    if (secret)
        m_secrets->Remove(name);
    return true;
}

std::optional<std::map<std::string, std::string>> SettingsStore::ReadFile() const
{
    QFile file(QFile::decodeName(m_filePath.c_str()));
    if (!file.exists())
        return std::map<std::string, std::string>();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return ParseIni(content);
}

bool SettingsStore::WriteFile(const std::map<std::string, std::string>& values) const
{
    const QString path = QFile::decodeName(m_filePath.c_str());
    const QString folder = QFileInfo(path).absolutePath();
    // The settings folder is private to the user.
    if (!MakeOwnerOnlyFolder(folder.toStdString()))
        return false;
    std::string content = std::string(Section) + "\n";
    for (const auto& [name, value] : values)
        content += name + "=" + EscapeValue(value) + "\n";

    // The new content goes to a temporary file beside the old one and replaces it only once it
    // is completely on disk. QSaveFile alone is not enough: it commits even when its final
    // flush failed, so every step is checked here.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool written =
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        file.write(content.data(), static_cast<qint64>(content.size())) == static_cast<qint64>(content.size()) &&
        file.flush() && FlushToDisk(file.handle());
    if (!written) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    FlushFolderToDisk(folder.toStdString());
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
