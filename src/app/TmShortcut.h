#pragma once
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

// The user's folders that the destinations stand for.
struct ShortcutFolders
{
    std::string desktop;   // $XDG_DESKTOP_DIR
    std::string startMenu; // $XDG_DATA_HOME/applications
    std::string startup;   // $XDG_CONFIG_HOME/autostart

    static ShortcutFolders ForCurrentUser();
};

// A desktop entry ("<caption>.desktop") that starts an executable, made for one check or change.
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

    // Writes the entry into every folder of the destination; false (with the reason in
    // LastError) when one could not be written.
    bool CreateShortcut();
    // Removes the entry; a missing file is no error.
    bool DeleteShortcut();
    bool ShortcutExists() const;

    // Where the entry of the destination lives (sdAll: the sdFolder path).
    std::string ShortcutPath() const;
    const std::string& LastError() const { return m_lastError; }

    // The entry's text: quoted so that any path reaches the program as one argument.
    std::string DesktopEntryText() const;

private:
    std::string PathIn(const std::string& folder) const;
    bool WriteEntry(const std::string& folder, bool createFolder);

    Dialogs& m_dialogs;
    ShortcutFolders m_folders;
    TShortcutDest m_destination = TShortcutDest::sdDeskTop;
    std::string m_lastError;
};
