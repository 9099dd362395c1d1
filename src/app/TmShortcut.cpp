#include "app/TmShortcut.h"

#include "platform/Dialogs.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <filesystem>

namespace {
// Exec values quote an argument in double quotes and escape ", `, $ and \ inside it; the
// desktop entry format then escapes each backslash once more.
std::string QuoteExecArgument(const std::string& arg)
{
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

std::string ParentFolder(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}
} // namespace

ShortcutFolders ShortcutFolders::ForCurrentUser()
{
    auto location = [](QStandardPaths::StandardLocation l) {
        return QStandardPaths::writableLocation(l).toStdString();
    };
    return {location(QStandardPaths::DesktopLocation), location(QStandardPaths::ApplicationsLocation),
            location(QStandardPaths::GenericConfigLocation) + "/autostart"};
}

TmShortcut::TmShortcut(Dialogs& dialogs, ShortcutFolders folders) : m_dialogs(dialogs), m_folders(std::move(folders)) {}

void TmShortcut::SetDestination(TShortcutDest destination)
{
    if ((destination == TShortcutDest::sdFolder || destination == TShortcutDest::sdAll) && ShortcutFolder.empty()) {
        m_dialogs.Plain("You must specify a folder for the shortcut !");
        destination = TShortcutDest::sdDeskTop;
    }
    m_destination = destination;
}

std::string TmShortcut::PathIn(const std::string& folder) const
{
    return folder + "/" + ShortcutCaption + ".desktop";
}

std::string TmShortcut::ShortcutPath() const
{
    switch (m_destination) {
    case TShortcutDest::sdDeskTop:
        return PathIn(m_folders.desktop);
    case TShortcutDest::sdStartMenu:
        return PathIn(m_folders.startMenu);
    case TShortcutDest::sdStartUpMenu:
        return PathIn(m_folders.startup);
    default:
        return PathIn(ShortcutFolder);
    }
}

std::string TmShortcut::DesktopEntryText() const
{
    // Built by appending: "literal" + a temporary string makes GCC 12 at -O3 warn of an
    // overlapping copy.
    std::string exec = QuoteExecArgument(FullExePath);
    if (!ExeParameters.empty())
        exec.append(" ").append(EntryValue(ExeParameters));
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text.append("Name=").append(EntryValue(ShortcutCaption)).append("\n");
    text.append("Exec=").append(exec).append("\n");
    text.append("Path=").append(EntryValue(ParentFolder(FullExePath))).append("\n");
    text.append("Icon=daubmate\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    return text;
}

bool TmShortcut::WriteEntry(const std::string& folder, bool createFolder)
{
    if (folder.empty()) {
        m_lastError = "The folder for the shortcut is not known.";
        return false;
    }
    if (createFolder && !QDir().mkpath(QString::fromStdString(folder))) {
        m_lastError = "Cannot create the folder " + folder + ".";
        return false;
    }
    QSaveFile file(QString::fromStdString(PathIn(folder)));
    const std::string text = DesktopEntryText();
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0 ||
        !file.commit()) {
        m_lastError = "Cannot write the shortcut " + PathIn(folder) + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

bool TmShortcut::CreateShortcut()
{
    m_lastError.clear();
    switch (m_destination) {
    case TShortcutDest::sdDeskTop:
        return WriteEntry(m_folders.desktop, false);
    case TShortcutDest::sdStartMenu:
        return WriteEntry(m_folders.startMenu, true);
    case TShortcutDest::sdStartUpMenu:
        return WriteEntry(m_folders.startup, true);
    case TShortcutDest::sdFolder:
        return WriteEntry(ShortcutFolder, false);
    case TShortcutDest::sdAll: {
        bool ok = WriteEntry(m_folders.desktop, false);
        ok = WriteEntry(m_folders.startMenu, true) && ok;
        ok = WriteEntry(m_folders.startup, true) && ok;
        return WriteEntry(ShortcutFolder, false) && ok;
    }
    }
    return false;
}

bool TmShortcut::DeleteShortcut()
{
    std::error_code ec;
    std::filesystem::remove(ShortcutPath(), ec);
    m_lastError = ec ? "Cannot delete the shortcut " + ShortcutPath() + ": " + ec.message() : "";
    return !ec;
}

bool TmShortcut::ShortcutExists() const
{
    std::error_code ec;
    return std::filesystem::exists(ShortcutPath(), ec);
}
