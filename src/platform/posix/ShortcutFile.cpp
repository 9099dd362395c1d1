/*
 * Writes and reads shortcuts as freedesktop desktop entry files. DesktopEntryText builds the text,
 * WriteShortcutFile saves it, and ReadShortcutFile parses Name, Path and Exec back into a
 * ShortcutTarget. The escaping helpers pair up: UnescapeEntryValue undoes EntryValue, and
 * UnescapeEntryValue followed by SplitExec undoes QuoteExecArgument. Shortcut folders come from
 * Qt's standard locations, with autostart under the generic config folder.
 */
#include "platform/posix/DesktopEntry.h"

#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

namespace {
// Exec values quote an argument in double quotes and escape ", `, $ and \ inside it; the
// desktop entry format then escapes each backslash once more.
std::string QuoteExecArgument(const std::string& arg)
{
    // Worked example: for a"b, the first pass yields "a\"b" with its quotes, and the second pass
    // doubles the backslash to "a\\"b". On reading, UnescapeEntryValue and then SplitExec undo
    // these two passes in turn.
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Values of other keys: no line breaks may leak into the file.
std::string EntryValue(const std::string& value)
{
    std::string out;
    for (char c : value) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

std::string UnescapeEntryValue(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}
// The program of an Exec value (quoted as QuoteExecArgument quotes it) and the arguments after it.
void SplitExec(const std::string& exec, ShortcutTarget& target)
{
    size_t i = 0;
    // An unquoted value splits at the first space: the program comes before it and everything
    // after it is the arguments.
    if (exec.empty() || exec[0] != '"') {
        const size_t blank = exec.find(' ');
        target.program = exec.substr(0, blank);
        target.arguments = blank == std::string::npos ? "" : exec.substr(blank + 1);
        return;
    }
    std::string program;
    // Reads up to the closing quote and takes the character after each backslash literally. An
    // unterminated quote makes the rest of the value the program.
    for (i = 1; i < exec.size() && exec[i] != '"'; ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size())
            ++i;
        program += exec[i];
    }
    target.program = program;
    // Arguments start two past the closing quote, after the separating space; for "p" x the quote
    // sits at 2 and the arguments are x from 4. They are empty when nothing follows the quote or
    // no closing quote was found.
    target.arguments = i + 2 <= exec.size() ? exec.substr(std::min(exec.size(), i + 2)) : "";
}
} // namespace

std::string ShortcutExtension()
{
    return ".desktop";
}

std::string DesktopEntryText(const ShortcutTarget& target)
{
    // Built by appending: "literal" + a temporary string makes GCC 12 at -O3 warn of an
    // overlapping copy.
    std::string exec = QuoteExecArgument(target.program);
    // The arguments are not Exec-quoted, only EntryValue-escaped, so they keep their own spacing
    // and quoting as given.
    if (!target.arguments.empty())
        exec.append(" ").append(EntryValue(target.arguments));
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text.append("Name=").append(EntryValue(target.caption)).append("\n");
    text.append("Exec=").append(exec).append("\n");
    text.append("Path=").append(EntryValue(target.workingFolder)).append("\n");
    text.append("Icon=daubmate\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    return text;
}

bool WriteShortcutFile(const std::string& path, const ShortcutTarget& target, std::string& error)
{
    // QSaveFile writes to a temporary file and replaces the path only on commit, so a failed write
    // leaves an earlier shortcut in place.
    QSaveFile file(QString::fromStdString(path));
    const std::string text = DesktopEntryText(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
        !file.commit()) {
        error = "Cannot write the shortcut " + path + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

std::optional<ShortcutTarget> ReadShortcutFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    // Only files whose first line is exactly the group header are accepted. Keys are then matched
    // on any line, and a later duplicate overwrites an earlier one.
    if (!text.startsWith("[Desktop Entry]\n"))
        return std::nullopt;
    ShortcutTarget target;
    for (const QByteArray& line : text.split('\n')) {
        const auto value = [&](const char* key) { return UnescapeEntryValue(line.mid(qstrlen(key)).toStdString()); };
        if (line.startsWith("Name="))
            target.caption = value("Name=");
        else if (line.startsWith("Path="))
            target.workingFolder = value("Path=");
        else if (line.startsWith("Exec="))
            SplitExec(value("Exec="), target);
    }
    return target;
}

UserShortcutFolders CurrentUserShortcutFolders()
{
    auto location = [](QStandardPaths::StandardLocation l) {
        return QStandardPaths::writableLocation(l).toStdString();
    };
    return {location(QStandardPaths::DesktopLocation), location(QStandardPaths::ApplicationsLocation),
            location(QStandardPaths::GenericConfigLocation) + "/autostart"};
}
