/*
 * Keeps settings as name=value lines under one section header in a single file. Every Read and
 * Write reloads the whole file. Write merges its changes into what is on disk and rewrites
 * everything, so values it does not change are kept. An unreadable file fails both calls, while a
 * missing one reads as empty. Values are escaped on write and unescaped on read; names are written
 * as they are.
 */
#include "app/IniSettingsFile.h"

#include "platform/Files.h"
#include "service/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
constexpr const char* Section = "[Daubmate]";

// Bytes that would break a "name=value" line or be lost by editors (blanks at the ends, control
// codes, bytes above 126) are written as %XX, and so is "%" itself.
bool NeedsEscape(unsigned char c)
{
    // Space itself is included, so blanks at either end of a value survive the line trim on
    // reading.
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
            // E.g. a space becomes "%20" and "%" becomes "%25", with upper-case hex digits.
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
        // Only a "%" followed by two hex digits is decoded; any other "%" is kept, e.g. "50%"
        // stays "50%".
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
        // Section lines and ";" or "#" comments are skipped, so every name lands in one map
        // whatever section holds it. A later duplicate name overwrites the earlier one.
        if (line.empty() || line.front() == '[' || line.front() == ';' || line.front() == '#')
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // Only the first "=" splits the line, so a value may itself contain "=".
        values[Trim(std::string_view(line).substr(0, equals))] =
            UnescapeValue(std::string_view(line).substr(equals + 1));
    }
    return values;
}
} // namespace

IniSettingsFile::IniSettingsFile(std::string filePath) : m_filePath(std::move(filePath)) {}

std::string IniSettingsFile::DefaultFilePath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QFile::encodeName(config + "/Velmora/Daubmate.conf").toStdString();
}

SettingsBackend::Found IniSettingsFile::Read(const std::string& name) const
{
    const auto values = ReadFile();
    if (!values)
        return {false, std::nullopt};
    const auto found = values->find(name);
    return {true, found == values->end() ? std::nullopt : std::optional<std::string>(found->second)};
}

bool IniSettingsFile::Write(const Changes& changes)
{
    std::optional<std::map<std::string, std::string>> values = ReadFile();
    if (!values)
        return false;
    for (const auto& [name, value] : changes) {
        // A value sets the name, no value removes it; removing an absent name does nothing.
        if (value)
            (*values)[name] = *value;
        else
            values->erase(name);
    }
    return WriteFile(*values);
}

std::optional<std::map<std::string, std::string>> IniSettingsFile::ReadFile() const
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

bool IniSettingsFile::WriteFile(const std::map<std::string, std::string>& values) const
{
    const QString path = QFile::decodeName(m_filePath.c_str());
    const QString folder = QFileInfo(path).absolutePath();
    // The settings folder is private to the user.
    if (!MakeOwnerOnlyFolder(folder.toStdString()))
        return false;
    // The map is ordered, so the file is written sorted by name whatever order the changes came
    // in.
    std::string content = std::string(Section) + "\n";
    for (const auto& [name, value] : values)
        content += name + "=" + EscapeValue(value) + "\n";

    // The new content goes to a temporary file beside the old one and replaces it only once it
    // is completely on disk. QSaveFile alone is not enough: it commits even when its final
    // flush failed, so every step is checked here.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Owner-only permissions are set on the temporary file before any byte is written. The &&
    // chain stops at the first step that fails.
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
    // Flushing the folder puts the renamed entry on disk too; its result is not checked, since the
    // file is already in place.
    FlushFolderToDisk(folder.toStdString());
    return true;
}
