#pragma once
// Shortcuts that start a program, in the desktop's own form: a freedesktop desktop entry
// ("<caption>.desktop") on Linux desktops, a shell link ("<caption>.lnk") on Windows.
#include <optional>
#include <string>

struct ShortcutTarget
{
    std::string program;       // also the shortcut's icon (its first)
    std::string arguments;     // as written after the program
    std::string workingFolder; // where the program starts
    std::string caption;       // the shortcut's name
};

// ".desktop" or ".lnk".
std::string ShortcutExtension();

// Writes the shortcut file at path, replacing one that is there; false with the reason in error.
bool WriteShortcutFile(const std::string& path, const ShortcutTarget& target, std::string& error);

// The user's folders for shortcuts: on the desktop, in the start menu, started at log-in.
struct UserShortcutFolders
{
    std::string desktop;
    std::string startMenu;
    std::string startup;
};
// The desktop's answer: XDG folders on Linux ($XDG_DESKTOP_DIR, $XDG_DATA_HOME/applications,
// $XDG_CONFIG_HOME/autostart); on Windows the values "Desktop", "Start Menu" and "Startup" of the
// user's "Shell Folders" key, or where one is missing the shell's answer for that folder (each
// empty when neither has one).
UserShortcutFolders CurrentUserShortcutFolders();

// What a shortcut file holds; nothing when path is no shortcut that can be read.
std::optional<ShortcutTarget> ReadShortcutFile(const std::string& path);
