// What the user is told when the browser window cannot open.
#include "platform/DesktopOpener.h"
#include "sites/BrowserFailureText.h"
#include "sites/BrowserProgramOpener.h"
#include "sites/DesktopBrowserOpener.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {
// A library missing from either loader's wording is named together with its Debian package. Any
// other message is quoted with general advice. The two sentences are separated by '\r'. Per the
// rows, libQt6WebEngineCore.so.6 maps to libqt6webenginecore6: lower case, ".so." dropped, and the
// version joined directly after a final letter.
TEST(BrowserFailure, NamesWhatIsMissingAndThePackageThatBringsIt)
{
    struct Row
    {
        const char* name;
        std::string loaderMessage;
        std::string expected;
    };
    const Row rows[] = {
        {"as a library loader says it",
         "Cannot load library /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so: (libQt6WebEngineCore.so.6: "
         "cannot open shared object file: No such file or directory)",
         "The window \"Daubmate Explorer\" cannot open: the library libQt6WebEngineCore.so.6 is missing.\rPlease, "
         "install the Debian package libqt6webenginecore6 (sudo apt install libqt6webenginecore6) and try again."},
        {"as a program's loader says it",
         "/usr/libexec/daubmate/daubmate-browser: error while loading shared libraries: libQt6WebEngineWidgets.so.6: "
         "cannot open shared object file: No such file or directory",
         "The window \"Daubmate Explorer\" cannot open: the library libQt6WebEngineWidgets.so.6 is missing.\rPlease, "
         "install the Debian package libqt6webenginewidgets6 (sudo apt install libqt6webenginewidgets6) and try "
         "again."},
        {"something else", "qt.qpa.xcb: could not connect to display :0",
         "The window \"Daubmate Explorer\" cannot open: qt.qpa.xcb: could not connect to display :0.\rPlease, check "
         "that the Debian package libqt6webenginewidgets6 is installed, or reinstall Daubmate."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrowserFailureText(row.loaderMessage), row.expected);
    }
    // The name ends in a digit, so the version is joined with '-': libfoo2 plus 3 gives libfoo2-3.
    // Without a version, only ".so" is dropped.
    EXPECT_EQ(DebianPackageOf("libfoo2.so.3"), "libfoo2-3");
    EXPECT_EQ(DebianPackageOf("libnss3.so"), "libnss3");
    // Text with no library name gives an empty result.
    EXPECT_EQ(MissingLibrary("no library named here"), "");
}

// Programs that end before their window opens, as the client meets them.
TEST(BrowserFailure, AProgramThatCannotOpenOpensNothingAndSaysWhy)
{
    // Scripts are written into this temporary folder, and File(name) gives a path inside it.
    TempDir folder;
    const std::string loaderMessage = "daubmate-browser: error while loading shared libraries: "
                                      "libQt6WebEngineCore.so.6: cannot open shared object file: No such file or "
                                      "directory";
    struct Row
    {
        const char* name;
        std::string script; // the program's body; empty: no program at all
        std::string expected;
    };
    const std::string url = "http://127.0.0.1/sys/dmt_lastalerts.jsp";
    // In the engine row the loader line is picked out from other stderr output. In the refusal row
    // the script reads the address from standard input and exits with 2 only when it matches. A
    // silent exit 3 becomes "ended with code 3" text.
    const Row rows[] = {
        {"program missing", "",
         "The window \"Daubmate Explorer\" cannot open: its part " + folder.File("missing") +
             " is missing.\rPlease, reinstall Daubmate."},
#ifndef _WIN32 // shell scripts stand in for the program
        {"engine library missing", "echo 'Qt says hello' >&2; echo '" + loaderMessage + "' >&2; exit 127",
         BrowserFailureText(loaderMessage)},
        {"address refused", "read address; [ \"$address\" = '" + url + "' ] && exit 2; exit 1",
         "The window \"Daubmate Explorer\" cannot open this address:\r" + url},
        {"ends without a word", "exit 3", BrowserFailureText("daubmate-browser ended with code 3")},
#endif
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // This path is never created, so it stands for a program that is not installed.
        std::string program = folder.File("missing");
        if (!row.script.empty()) {
            // &row - rows is the row's index, which gives each script its own file.
            program = folder.File(std::string("program-") + std::to_string(&row - rows));
            // The temporary stream is closed at the end of this statement, so the script is
            // complete before it runs.
            std::ofstream(program) << "#!/bin/sh\n" << row.script << "\n";
            // owner_all replaces all permission bits with read, write and execute for the owner.
            std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        }
        BrowserProgramOpener opener(program);
        bool opening = false;
        const BrowserOpenResult result = opener.Open(url, [&] { opening = true; });
        EXPECT_FALSE(result.opened);
        EXPECT_FALSE(opening);
        EXPECT_EQ(result.reason, row.expected);
    }
}
} // namespace

// Without the browser window program, pages go to the default browser: only web pages, the click
// counted once the desktop took the address, a refusal said in words.
TEST(DesktopBrowser, OpensWebPagesInTheDefaultBrowser)
{
    // Only http and https addresses, in either case, are expected to reach the desktop. Success
    // needs the desktop to accept the address.
    struct Row
    {
        const char* name;
        std::string url;
        bool desktopTakesIt;
        bool opened;
    } rows[] = {
        {"a web page", "http://127.0.0.1:8080/sys/history.jsp", true, true},
        {"a secure one", "HTTPS://example.com/a?b=c", true, true},
        {"no handler for web pages", "http://example.com/", false, false},
        {"a local file", "file:///etc/passwd", true, false},
        {"a program's scheme", "ms-settings:network", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Desktop records every address it is given and reports takes as its answer.
        struct Desktop : DesktopOpener
        {
            bool takes = true;
            std::vector<std::string> opened;
            bool Open(const std::string& url) override
            {
                opened.push_back(url);
                return takes;
            }
        } desktop;
        desktop.takes = row.desktopTakesIt;
        DesktopBrowserOpener browser(desktop);
        int counted = 0;
        const BrowserOpenResult result = browser.Open(row.url, [&] { ++counted; });
        EXPECT_EQ(result.opened, row.opened);
        // The click callback runs exactly once on success and never on failure.
        EXPECT_EQ(counted, row.opened ? 1 : 0);
        // The reason is empty exactly when the page opened.
        EXPECT_EQ(result.reason.empty(), row.opened);
        EXPECT_EQ(desktop.opened.size(), IsWebAddress(row.url) ? 1u : 0u) << "only web pages reach the desktop";
    }
}
