// The updater: waits for the client to end, puts the downloaded files in place and starts the
// client again. Command line: <client pid> <restart command|null> <component files...>
#include "platform/Processes.h"
#include "platform/ProgramInfo.h"
#include "update/UpdateInstaller.h"

#include <iostream>
#include <string>
#include <vector>

namespace {
constexpr const char* Help =
    "Usage: daubmate-updater CLIENT_PID RESTART_COMMAND|null COMPONENT_FILE...\n"
    "Started by Daubmate to finish an update: waits until the process CLIENT_PID has ended, puts each\n"
    "COMPONENT_FILE in place (NAME_new replaces NAME; any other name is an SZDD file expanded to the name\n"
    "in its header), all of them or none, then starts RESTART_COMMAND (a program in double quotes or up to\n"
    "the first blank, then blank-separated parameters; no shell).\n"
    "Exit code 0 when every file is in place, 1 when none could be, 2 for a bad command line.\n"
    "\n"
    "  --version  print the version and end\n"
    "  --help     print this text and end\n";
}

int main(int argc, char** argv)
{
    const std::vector<std::string> args = ProgramArguments(argc, argv);
    if (const auto answer = StandardOptionAnswer(args, "daubmate-updater", Help)) {
        std::cout << *answer;
        return 0;
    }
    return RunUpdater(args);
}
