// What the user is told when the browser window cannot open.
#include "sites/BrowserFailureText.h"
#include "sites/BrowserModuleOpener.h"

#include <gtest/gtest.h>

namespace {
TEST(BrowserFailure, NamesWhatIsMissingAndThePackageThatBringsIt)
{
    const std::string module = "/usr/libexec/daubmate/libdaubmate_browser.so";
    struct Row
    {
        const char* name;
        std::string loaderMessage;
        std::string expected;
    };
    const Row rows[] = {
        {"engine library missing",
         "Cannot load library " + module +
             ": (libQt6WebEngineCore.so.6: cannot open shared object file: No such file or directory)",
         "The window \"Daubmate Explorer\" cannot open: the library libQt6WebEngineCore.so.6 is missing.\rPlease, "
         "install the Debian package libqt6webenginecore6 (sudo apt install libqt6webenginecore6) and try again."},
        {"as a program's loader says it",
         "/usr/bin/daubmate-browser: error while loading shared libraries: libQt6WebEngineWidgets.so.6: cannot "
         "open shared object file: No such file or directory",
         "The window \"Daubmate Explorer\" cannot open: the library libQt6WebEngineWidgets.so.6 is missing.\rPlease, "
         "install the Debian package libqt6webenginewidgets6 (sudo apt install libqt6webenginewidgets6) and try "
         "again."},
        {"something else", "Cannot resolve symbol \"DaubmateShowBrowser\" in " + module,
         "The window \"Daubmate Explorer\" cannot open: Cannot resolve symbol \"DaubmateShowBrowser\" in " + module +
             ".\rPlease, check that the Debian package libqt6webenginewidgets6 is installed, or reinstall Daubmate."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrowserFailureText(row.loaderMessage), row.expected);
    }
    EXPECT_EQ(DebianPackageOf("libfoo2.so.3"), "libfoo2-3");
    EXPECT_EQ(DebianPackageOf("libnss3.so"), "libnss3");
    EXPECT_EQ(MissingLibrary("no library named here"), "");
}

TEST(BrowserFailure, AModuleThatCannotLoadOpensNothing)
{
    BrowserModuleOpener opener("/nonexistent/libdaubmate_browser.so");
    bool opening = false;
    const BrowserOpenResult result = opener.Open("http://127.0.0.1/", [&] { opening = true; });
    EXPECT_FALSE(result.opened);
    EXPECT_FALSE(opening);
    EXPECT_FALSE(opener.Loaded());
    EXPECT_EQ(result.reason, "The window \"Daubmate Explorer\" cannot open: its part "
                             "/nonexistent/libdaubmate_browser.so is missing.\rPlease, reinstall Daubmate.");
}
} // namespace
