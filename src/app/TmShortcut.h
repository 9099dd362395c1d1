#pragma once
#include "platform/ShortcutFile.h"

#include <string>

class Dialogs;

enum class TShortcutDest
{
    sdDeskTop,
    sdStartMenu,
    sdStartUpMenu,
    sdFolder,
    sdAll
};

// The user's folders that the destinations stand for (see CurrentUserShortcutFolders).
struct ShortcutFolders
{
    std::string desktop;
    std::string startMenu;
    std::string startup;

    static ShortcutFolders ForCurrentUser();
};

// A shortcut in the desktop's form (ShortcutFile.h) that starts an executable, made for one check
// or change.
class TmShortcut
{
public:
    TmShortcut(Dialogs& dialogs, ShortcutFolders folders);

    std::string FullExePath;
    std::string ShortcutFolder;
    std::string ExeParameters;
    std::string ShortcutCaption;

    TShortcutDest Destination() const { return m_destination; }
    // sdFolder and sdAll need ShortcutFolder; without it the user is warned and sdDeskTop is used.
    void SetDestination(TShortcutDest destination);

    // Writes the shortcut into every folder of the destination; false (with the reason in
    // LastError) when one could not be written.
    bool CreateShortcut();
    // Removes the shortcut; a missing file is no error.
    bool DeleteShortcut();
    bool ShortcutExists() const;

    // Where the shortcut of the destination lives (sdAll: the sdFolder path).
    std::string ShortcutPath() const;
    const std::string& LastError() const { return m_lastError; }

    // What the shortcut starts: FullExePath with ExeParameters, in its own folder.
    ShortcutTarget Target() const;

private:
    std::string PathIn(const std::string& folder) const;
    bool WriteEntry(const std::string& folder, bool createFolder);

    Dialogs& m_dialogs;
    ShortcutFolders m_folders;
    TShortcutDest m_destination = TShortcutDest::sdDeskTop;
    std::string m_lastError;
};
