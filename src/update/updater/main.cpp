// The updater: waits for the client to end, puts the downloaded files in place and starts the
// client again. Command line: <client pid> <restart command|null> <component files...>
#include "update/UpdateInstaller.h"

#include <QCoreApplication>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunUpdater(std::vector<std::string>(argv + 1, argv + argc));
}
