#pragma once
#include <string>

// The client's private parts (the browser window, the updater) live in one folder found from
// the running program, never from the build tree or the current folder: libexec/daubmate beside
// the program's bin folder. The build tree has the same layout as an installed copy, so both work.

// That folder for the program at executablePath (the running one by default).
std::string ProgramPartsFolder(const std::string& executablePath = {});

// ProgramPartsFolder() + "/" + name.
std::string ProgramPart(const std::string& name, const std::string& executablePath = {});
