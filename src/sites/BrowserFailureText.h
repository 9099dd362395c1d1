#pragma once
#include <string>

// What the user is told when the browser window's code is there but cannot be loaded, from the
// loader's message: the missing library and the Debian package that brings it.
std::string BrowserFailureText(const std::string& loaderMessage);
// The same when a file of the client's own (path) is missing: a reinstall brings it back.
std::string BrowserPartMissingText(const std::string& path);

// The library a loader message names as missing ("libQt6WebEngineCore.so.6: cannot open shared
// object file: ..."), as written there; empty when it names none.
std::string MissingLibrary(const std::string& loaderMessage);

// The Debian package of a shared library by Debian's naming rule: the file name up to ".so",
// lower-cased, then the major version ("-" before it when the name ends in a digit):
// libQt6WebEngineCore.so.6 gives libqt6webenginecore6.
std::string DebianPackageOf(const std::string& library);
