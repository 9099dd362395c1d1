#pragma once

class QWidget;

// The one entry of the browser module: opens "Daubmate Explorer" on urlUtf8, owned by owner,
// modally; returns when the window has closed (0), or -1 when the address is unusable.
inline constexpr const char* BrowserModuleEntry = "DaubmateShowBrowser";
using BrowserModuleShowFn = int (*)(const char* urlUtf8, QWidget* owner);

// File name of the module, looked for among the program's parts (platform/ProgramParts.h).
inline constexpr const char* BrowserModuleFileName = "libdaubmate_browser.so";
