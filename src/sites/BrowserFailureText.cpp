/*
 * Builds the messages shown when the browser window cannot load. MissingLibrary pulls the library
 * name out of the loader's message, and DebianPackageOf turns it into a package name.
 * BrowserFailureText puts both into the advice. When no library is named, the loader's message is
 * shown as it stands, with the engine package as the suggestion.
 */
#include "sites/BrowserFailureText.h"

#include <algorithm>
#include <cctype>

namespace {
constexpr const char* Intro = "The window \"Daubmate Explorer\" cannot open: ";
// What the window needs besides the client itself; the rest comes with it.
constexpr const char* EnginePackage = "libqt6webenginewidgets6";

std::string FileName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

std::string MissingLibrary(const std::string& loaderMessage)
{
    const size_t cannot = loaderMessage.find(": cannot open shared object file");
    if (cannot == std::string::npos)
        return {};
    // The name starts after the last blank or "(" before it.
    const size_t start = loaderMessage.find_last_of(" (", cannot);
    // The search runs backwards from the marker: "error (libfoo.so.1: cannot open shared object
    // file" starts after "(" and gives "libfoo.so.1".
    return loaderMessage.substr(start == std::string::npos ? 0 : start + 1,
                                cannot - (start == std::string::npos ? 0 : start + 1));
}

std::string DebianPackageOf(const std::string& library)
{
    const std::string name = FileName(library);
    const size_t so = name.find(".so");
    std::string package = name.substr(0, so);
    std::transform(package.begin(), package.end(), package.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Without a version after ".so", as in "libz.so", the bare name is the package.
    if (so == std::string::npos || name.size() <= so + 4 || name[so + 3] != '.')
        return package;
    // Only the first number counts: "libfoo.so.1.2" gives "libfoo1", and "libssl3.so.3" gives
    // "libssl3-3".
    const std::string version = name.substr(so + 4, name.find('.', so + 4) - (so + 4));
    if (!package.empty() && std::isdigit(static_cast<unsigned char>(package.back())))
        package += '-';
    return package + version;
}

std::string BrowserPartMissingText(const std::string& path)
{
    // "\r" separates the cause from the advice in each message.
    return Intro + std::string("its part ") + path + " is missing.\rPlease, reinstall Daubmate.";
}

std::string BrowserFailureText(const std::string& loaderMessage)
{
    const std::string library = MissingLibrary(loaderMessage);
    if (library.empty())
        return Intro + loaderMessage + ".\rPlease, check that the Debian package " + EnginePackage +
               " is installed, or reinstall Daubmate.";
    const std::string package = DebianPackageOf(library);
    return Intro + std::string("the library ") + FileName(library) +
           " is missing.\rPlease, install the Debian package " + package + " (sudo apt install " + package +
           ") and try again.";
}
