// --version and --help of every program, the parts folder found from the program, and the Qt
// platform chosen for the session.
#include "BuildConfig.h"
#include "platform/Files.h"
#include "platform/ProgramParts.h"
#include "platform/QtPlatformChoice.h"
#include "support/BuiltProgram.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {
TEST(ProgramOptions, EveryProgramAnswersVersionAndHelpWithoutADisplay)
{
    const std::string version = BuildConfig::ProjectVersion;
    const std::string copyright = BuildConfig::LegalCopyright;
    // Each pair is the name that must appear in the program's output and the path of its
    // executable; the updater is taken from the parts folder, not from where the other programs
    // are built.
    const std::pair<std::string, std::string> programs[] = {
        {"daubmate", BuiltProgram("daubmate")},
#ifndef _WIN32 // the service and its signer are Linux programs
        {"daubmate-server", BuiltProgram("daubmate-server")},
        {"daubmate-update-sign", BuiltProgram("daubmate-update-sign")},
#endif
        {"daubmate-updater", DAUBMATE_PARTS_DIR "/" + ExecutableFileName("daubmate-updater")},
#ifdef DAUBMATE_BROWSER_PROGRAM
        {"daubmate-browser", DAUBMATE_BROWSER_PROGRAM},
#endif
    };
    // No display of any kind: the client must answer before it looks for one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these gone, a program that reached for a display before handling its options would fail
    // or write to the error stream, and the checks below catch both.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    for (const auto& [name, path] : programs) {
        SCOPED_TRACE(name);
        for (const char* option : {"--version", "--help"}) {
            SCOPED_TRACE(option);
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(QString::fromStdString(path), {option});
            // A hang stops the whole test here, since the output checks after it would have
            // nothing to read.
            ASSERT_TRUE(process.waitForFinished(10000));
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 0);
            std::string out = process.readAllStandardOutput().toStdString();
            std::erase(out, '\r'); // Windows ends console lines with CR LF
            // Nothing at all may reach the error stream, not even a warning.
            EXPECT_EQ(process.readAllStandardError().toStdString(), "");
            if (std::string(option) == "--version") {
                EXPECT_EQ(out, name + " (Daubmate) " + version + "\n" + copyright + "\n");
            } else {
                // For --help only the program's name and the mention of --version are checked, so
                // the rest of the wording can change.
                EXPECT_NE(out.find(name), std::string::npos) << out;
                EXPECT_NE(out.find("--version"), std::string::npos) << out;
            }
        }
    }
}

TEST(ProgramParts, FoundBesideTheProgramsFolderInstalledAndInTheBuildTree)
{
    using std::filesystem::path;
#ifdef _WIN32
    // On Windows the parts lie beside the program.
    EXPECT_EQ(path(ProgramPartsFolder("C:/Program Files/Daubmate/daubmate.exe")), path("C:/Program Files/Daubmate"));
    // ProgramPart joins the part's file name to the folder that ProgramPartsFolder gives for the
    // program path.
    EXPECT_EQ(path(ProgramPart("daubmate-updater.exe", "C:/dm/daubmate.exe")), path("C:/dm/daubmate-updater.exe"));
    // Paths are UTF-8 whatever the system's code page: the updater of a copy in a user's folder.
    EXPECT_EQ(ComparablePath(ProgramPart("daubmate-updater.exe", "C:/Users/Zoë Smith/Daubmate/daubmate.exe")),
              ComparablePath("C:/Users/Zoë Smith/Daubmate/daubmate-updater.exe"));
#else
    // Here /usr/bin/daubmate maps to /usr/libexec/daubmate: the libexec folder beside the
    // program's folder, with a subfolder of that name.
    EXPECT_EQ(ProgramPartsFolder("/usr/bin/daubmate"), "/usr/libexec/daubmate");
    EXPECT_EQ(ProgramPart("daubmate-updater", "/opt/dm/bin/daubmate"), "/opt/dm/libexec/daubmate/daubmate-updater");
#endif
    // The build tree is laid out as an installed copy.
    const std::string client = BuiltProgram("daubmate");
    // The build tree holds the updater where the client looks for it, so a client run from the
    // build finds its parts.
    EXPECT_TRUE(std::filesystem::is_regular_file(ProgramPart(ExecutableFileName("daubmate-updater"), client)));
    // weakly_canonical on both sides lets ".." steps and links in the build paths compare equal.
    EXPECT_EQ(std::filesystem::weakly_canonical(ProgramPartsFolder(client)),
              std::filesystem::weakly_canonical(DAUBMATE_PARTS_DIR));
#ifdef DAUBMATE_BROWSER_PROGRAM
    // The client's browser window program, where the client looks for it.
    EXPECT_EQ(std::filesystem::weakly_canonical(ProgramPart("daubmate-browser", client)),
              std::filesystem::weakly_canonical(DAUBMATE_BROWSER_PROGRAM));
#endif
}

TEST(QtPlatform, XWaylandWhenTheWaylandSessionHasItAndAWordWhenNot)
{
    using Env = std::map<std::string, std::string>;
    // A row holds the session's environment, the platform that must be forced (empty when none)
    // and whether the user is told something.
    struct Row
    {
        const char* name;
        Env environment;
        std::string platform;
        bool notice;
    } rows[] = {
        {"X11 session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, "", false},
        {"Wayland with XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "xcb", false},
        {"Wayland session type only", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, "xcb", false},
        {"Wayland without XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, "", true},
        {"the user's choice stays", {{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}}, "", false},
        {"no display at all", {}, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // ChooseQtPlatform reads variables only through this lookup, so each row is the whole
        // environment, and a name the row lacks reads as an empty string.
        const QtPlatformChoice choice = ChooseQtPlatform([&](const char* name) {
            const auto it = row.environment.find(name);
            return it == row.environment.end() ? std::string() : it->second;
        });
        EXPECT_EQ(choice.platform, row.platform);
        // Only whether a notice appears is checked, not its wording; the notice is printed when
        // the check fails.
        EXPECT_EQ(!choice.notice.empty(), row.notice) << choice.notice;
    }
}

TEST(QtPlatform, TheDisplayOptionsAProgramOfOursPassesOn)
{
    using Args = std::vector<std::string>;
    // The rows show what passes: only -platform and -display with their values, with "--platform"
    // turned into "-platform". Other options and stray words are dropped, and so is an option left
    // without a value.
    const std::pair<Args, Args> rows[] = {
        {{"-platform", "offscreen"}, {"-platform", "offscreen"}},
        {{"--platform", "xcb", "-style", "fusion", "-display", ":3"}, {"-platform", "xcb", "-display", ":3"}},
        {{"--display", ":1", "stray"}, {"-display", ":1"}},
        {{"-platform"}, {}},
        {{"-style", "-platform"}, {}},
        {{}, {}},
    };
    for (const auto& [arguments, passed] : rows)
        EXPECT_EQ(QtDisplayArguments(arguments), passed) << testing::PrintToString(arguments);
}
} // namespace
