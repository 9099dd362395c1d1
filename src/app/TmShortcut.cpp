/*
 * Creates, finds and removes a shortcut file named after ShortcutCaption. It goes in the user's
 * desktop, start menu or startup folder, in ShortcutFolder, or for sdAll in all four. ShortcutPath
 * and CreateShortcut each map the destination to folders; PathIn joins the folder, the caption and
 * the platform's extension, and Target describes what the file starts. Failure reasons go to
 * m_lastError, which each create clears first.
 */
#include "app/TmShortcut.h"

#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/ShortcutFile.h"

#include <QDir>
#include <filesystem>

namespace {
std::string ParentFolder(const std::string& path)
{
    // This gives Target's working folder. Example: "/opt/app/run" gives "/opt/app".
    return Utf8FromPath(PathFromUtf8(path).parent_path());
}
} // namespace

ShortcutFolders ShortcutFolders::ForCurrentUser()
{
    const UserShortcutFolders folders = CurrentUserShortcutFolders();
    return {folders.desktop, folders.startMenu, folders.startup};
}

TmShortcut::TmShortcut(Dialogs& dialogs, ShortcutFolders folders) : m_dialogs(dialogs), m_folders(std::move(folders)) {}

void TmShortcut::SetDestination(TShortcutDest destination)
{
    // The warning and the fallback happen before the destination is stored, so an sdFolder or
    // sdAll without a folder is never kept.
    if ((destination == TShortcutDest::sdFolder || destination == TShortcutDest::sdAll) && ShortcutFolder.empty()) {
        m_dialogs.Plain("You must specify a folder for the shortcut !");
        destination = TShortcutDest::sdDeskTop;
    }
    m_destination = destination;
}

std::string TmShortcut::PathIn(const std::string& folder) const
{
    return folder + "/" + ShortcutCaption + ShortcutExtension();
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

ShortcutTarget TmShortcut::Target() const
{
    return {FullExePath, ExeParameters, ParentFolder(FullExePath), ShortcutCaption};
}

bool TmShortcut::WriteEntry(const std::string& folder, bool createFolder)
{
    if (folder.empty()) {
        m_lastError = "The folder for the shortcut is not known.";
        return false;
    }
    // Only the start menu and startup folders are created when missing, with any parent folders;
    // the desktop and ShortcutFolder must already exist.
    if (createFolder && !QDir().mkpath(QString::fromStdString(folder))) {
        m_lastError = "Cannot create the folder " + folder + ".";
        return false;
    }
    return WriteShortcutFile(PathIn(folder), Target(), m_lastError);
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
        // The result is combined after each call so that && cannot skip a write: every folder is
        // tried even after one fails.
        bool ok = WriteEntry(m_folders.desktop, false);
        ok = WriteEntry(m_folders.startMenu, true) && ok;
        ok = WriteEntry(m_folders.startup, true) && ok;
        return WriteEntry(ShortcutFolder, false) && ok;
    }
    }
    // Reached only for a value outside the five listed destinations.
    return false;
}

bool TmShortcut::DeleteShortcut()
{
    std::error_code ec;
    // The error_code form reports failure instead of throwing, and removing a missing file sets no
    // error, so that counts as success.
    std::filesystem::remove(ShortcutPath(), ec);
    m_lastError = ec ? "Cannot delete the shortcut " + ShortcutPath() + ": " + ec.message() : "";
    return !ec;
}

bool TmShortcut::ShortcutExists() const
{
    std::error_code ec;
    // An error while checking counts as the shortcut not existing.
    return std::filesystem::exists(ShortcutPath(), ec);
}
