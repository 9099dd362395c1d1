#include "app/AboutText.h"
#include "app/TmShortcut.h"
#include "platform/ScriptedDialogs.h"
#include "platform/posix/DesktopEntry.h"
#include "support/TempDir.h"

#include <filesystem>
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
    EXPECT_EQ(shortcut.ShortcutPath(), home.File("custom") + "/Daubmate.desktop");
}

TEST(TmShortcut, EntryStartsTheProgramWhateverItsPathHolds)
{
    ScriptedDialogs dialogs;
    TempDir home;
    TmShortcut shortcut(dialogs, {home.File("Desktop"), home.File("apps"), home.File("autostart")});
    shortcut.FullExePath = "/opt/my \"bingo\" $HOME `x`\\dir/daubmate";
    shortcut.ShortcutCaption = "Daubmate";
    shortcut.SetDestination(TShortcutDest::sdStartUpMenu);
    ASSERT_TRUE(shortcut.CreateShortcut()); // creates the autostart folder
    ASSERT_TRUE(shortcut.ShortcutExists());

    // The entry format escapes backslashes; Exec also quotes the program as one argument.
    const std::string text = DesktopEntryText(shortcut.Target());
    EXPECT_EQ(text.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
    EXPECT_NE(text.find("\nPath=/opt/my \"bingo\" $HOME `x`\\\\dir\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Exec=\"/opt/my \\\\\"bingo\\\\\" \\\\$HOME \\\\`x\\\\`\\\\\\\\dir/daubmate\"\n"),
              std::string::npos)
        << text;
    // Read back, every value is whole again.
    const std::optional<ShortcutTarget> read = ReadShortcutFile(shortcut.ShortcutPath());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->program, shortcut.FullExePath);
    EXPECT_EQ(read->workingFolder, "/opt/my \"bingo\" $HOME `x`\\dir");
    EXPECT_EQ(read->caption, "Daubmate");

    EXPECT_TRUE(shortcut.DeleteShortcut());
    EXPECT_FALSE(shortcut.ShortcutExists());
    EXPECT_TRUE(shortcut.DeleteShortcut()); // already gone: no error
}

TEST(TmShortcut, UnwritableFolderIsReported)
{
    ScriptedDialogs dialogs;
    TmShortcut shortcut(dialogs, {"/proc/no-such-desktop", "", ""});
    shortcut.FullExePath = "/usr/bin/daubmate";
    shortcut.ShortcutCaption = "Daubmate";
    EXPECT_FALSE(shortcut.CreateShortcut());
    EXPECT_FALSE(shortcut.LastError().empty());
}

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
