#pragma once
#include <string>

// The folders the control file's macros name: {APP} the client's folder, {TMP} the user's
// temporary folder, {WIN} and {PF} the Windows and program files folders (on Linux the shared
// folders they stand for, see CurrentSystemFolders).
struct UpdateFolders
{
    std::string app;
    std::string temp;
    std::string windows = "/usr/share";
    std::string programFiles = "/opt";
};

// Replaces each {APP}, {TMP}, {WIN}, {PF} (any case) by its folder and turns "\" into "/";
// other {NAME}s stay as written.
std::string ExpandUpdateMacros(const std::string& text, const UpdateFolders& folders);

// The folder a control-file target folder names, made absolute (a relative one lies in the
// application folder) and with links resolved; empty when it lies outside all four folders.
std::string ConfinedTargetFolder(const std::string& expandedTargetDir, const UpdateFolders& folders);
