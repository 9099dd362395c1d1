#include "app/AboutText.h"
#include "app/TmShortcut.h"
#include "platform/ScriptedDialogs.h"
#include "support/TempDir.h"
#ifdef _WIN32
#include <windows.h>
#else
#include "platform/posix/DesktopEntry.h"
#endif

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {
TEST(TmShortcut, FolderDestinationsWithoutAFolderWarnAndFallBackToDesktop)
{
    ScriptedDialogs dialogs;
    TempDir home;
    TmShortcut shortcut(dialogs, {home.File("Desktop"), home.File("apps"), home.File("autostart")});
    shortcut.ShortcutCaption = "Daubmate";
    for (TShortcutDest d : {TShortcutDest::sdFolder, TShortcutDest::sdAll}) {
        shortcut.SetDestination(d);
        EXPECT_EQ(shortcut.Destination(), TShortcutDest::sdDeskTop);
    }
    EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"You must specify a folder for the shortcut !",
                                                         "You must specify a folder for the shortcut !"}));
    shortcut.ShortcutFolder = home.File("custom");
    shortcut.SetDestination(TShortcutDest::sdFolder);
    EXPECT_EQ(shortcut.ShortcutPath(), home.File("custom") + "/Daubmate" + ShortcutExtension());
}

// The shortcut in the desktop's own form (a desktop entry, a shell link) starts the program in its
// folder, whatever the path holds.
TEST(TmShortcut, EntryStartsTheProgramWhateverItsPathHolds)
{
    ScriptedDialogs dialogs;
    TempDir home;
    TmShortcut shortcut(dialogs, {home.File("Desktop"), home.File("apps"), home.File("autostart")});
#ifdef _WIN32
    shortcut.FullExePath = "C:\\Program Files (x86)\\Zo\xc3\xab's $bingo\\daubmate.exe";
    const std::string folder = "C:\\Program Files (x86)\\Zo\xc3\xab's $bingo";
#else
    shortcut.FullExePath = "/opt/my \"bingo\" $HOME `x`\\dir/daubmate";
    const std::string folder = "/opt/my \"bingo\" $HOME `x`\\dir";
#endif
    shortcut.ShortcutCaption = "Daubmate";
    shortcut.SetDestination(TShortcutDest::sdStartUpMenu);
    ASSERT_TRUE(shortcut.CreateShortcut()) << shortcut.LastError(); // creates the start-up folder
    ASSERT_TRUE(shortcut.ShortcutExists());

    // Read back, every value is whole again.
    const std::optional<ShortcutTarget> read = ReadShortcutFile(shortcut.ShortcutPath());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->program, shortcut.FullExePath);
    EXPECT_EQ(read->workingFolder, folder);
    EXPECT_EQ(read->caption, "Daubmate");

#ifndef _WIN32
    // The entry format escapes backslashes; Exec also quotes the program as one argument.
    const std::string text = DesktopEntryText(shortcut.Target());
    EXPECT_EQ(text.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
    EXPECT_NE(text.find("\nPath=/opt/my \"bingo\" $HOME `x`\\\\dir\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Exec=\"/opt/my \\\\\"bingo\\\\\" \\\\$HOME \\\\`x\\\\`\\\\\\\\dir/daubmate\"\n"),
              std::string::npos)
        << text;
#endif

    EXPECT_TRUE(shortcut.DeleteShortcut());
    EXPECT_FALSE(shortcut.ShortcutExists());
    EXPECT_TRUE(shortcut.DeleteShortcut()); // already gone: no error
}

TEST(TmShortcut, UnwritableFolderIsReported)
{
    ScriptedDialogs dialogs;
    TempDir home;
    // A desktop folder that is a file: nothing can be written into it.
    std::ofstream(home.File("Desktop")) << "not a folder";
    TmShortcut shortcut(dialogs, {home.File("Desktop"), "", ""});
    shortcut.FullExePath = "/usr/bin/daubmate";
    shortcut.ShortcutCaption = "Daubmate";
    EXPECT_FALSE(shortcut.CreateShortcut());
    EXPECT_FALSE(shortcut.LastError().empty());
}

#ifdef _WIN32
// The shell writes a folder into the user's Shell Folders key only once a program asked for it: in
// a new profile "Startup" is missing until then, and "Start with Windows" must still find it.
TEST(ShortcutFolders, MissingShellFoldersValueIsAskedOfTheShell)
{
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER,
                                L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0, nullptr, 0,
                                KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    wchar_t kept[MAX_PATH * 2] = {};
    DWORD size = sizeof kept;
    const bool had =
        ::RegQueryValueExW(key, L"Startup", nullptr, nullptr, reinterpret_cast<BYTE*>(kept), &size) == ERROR_SUCCESS;
    ::RegDeleteValueW(key, L"Startup");

    const std::string startup = CurrentUserShortcutFolders().startup;
    if (had)
        ::RegSetValueExW(key, L"Startup", 0, REG_SZ, reinterpret_cast<const BYTE*>(kept), size);
    ::RegCloseKey(key);
    EXPECT_FALSE(startup.empty());
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(reinterpret_cast<const char8_t*>(startup.c_str()))))
        << startup;
}
#endif

TEST(AboutText, IntervalWithoutTrailingZeros)
{
    AboutFacts facts{"2.4.1.9", "", "12/13/26 10:00:05 AM", 3, 1500, false};
    EXPECT_EQ(AboutText(facts), "Daubmate" + std::string(60, ' ') +
                                    "\r\rVersion 2.4.1.9\r\rStartup time: 12/13/26 10:00:05 AM\rUpdate counter: 3 "
                                    "(Interval: 1.5 sec)\rChat Server Status: Disconnected");
    facts.copyright = "Copyright (C) 2026 Velmora";
    EXPECT_NE(AboutText(facts).find("\rVersion 2.4.1.9\rCopyright (C) 2026 Velmora\r\rStartup time: "),
              std::string::npos);
}
} // namespace
