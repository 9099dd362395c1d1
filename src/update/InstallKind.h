#pragma once
#include <string>

// Whether the program at programPath came from the system's package manager: a file of root's
// under /usr (/usr/local is the administrator's own). Such a copy is the package manager's to
// replace, never the program's, even when it runs as root.
bool IsManagedInstall(const std::string& programPath);

// Whether this user may create files in folder, or, when it does not exist yet, in the nearest
// folder above it that does.
bool CanWriteFolder(const std::string& folder);

// What the user is told when a newer version is published but this copy must not or cannot
// replace its own files. newVersion: [update] newversion, may be empty.
std::string ManagedUpdateText(const std::string& newVersion);
std::string UnwritableUpdateText(const std::string& newVersion, const std::string& folder);
