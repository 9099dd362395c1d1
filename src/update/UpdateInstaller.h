#pragma once
#include <string>
#include <vector>

// What the updater program does, as plain functions.

// Waits until the process has ended. False when pid is no process id.
bool WaitForProcessEnd(long pid);

// Puts the downloaded components in place: a name ending in "_new" (any case) replaces the
// file named without that ending; any other name is an SZDD file expanded to the name in its
// header, the compressed file staying. Each file is replaced by one rename; the old files are
// kept as "<name>.bak" until all are in place and restored when one step fails.
bool InstallComponents(const std::vector<std::string>& components);

// The restart command split into the program and its blank-separated parameters: the program is
// in double quotes (it may hold blanks), or else runs to the first blank. Empty for "null" or an
// empty command.
std::vector<std::string> SplitRestartCommand(const std::string& command);

// The whole updater: arguments as on its command line (without the program name). Returns the
// process exit code.
int RunUpdater(const std::vector<std::string>& args);
