#include "update/UpdateSettings.h"

#include "platform/BlockingWait.h"
#include "platform/DesktopOpener.h"
#include "platform/Files.h"
#include "platform/Processes.h"
#include "platform/ProgramParts.h"
#include "platform/VersionInfo.h"
#include "update/InstallKind.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <ctime>

#ifndef DAUBMATE_UPDATE_PUBLIC_KEY
#define DAUBMATE_UPDATE_PUBLIC_KEY ""
#endif

UpdateSettings DefaultUpdateSettings()
{
    UpdateSettings settings;
    settings.publicKeyHex = DAUBMATE_UPDATE_PUBLIC_KEY;
    // The program's own folder, whatever folder it was started in: a desktop's menu starts it in
    // the home folder, where an update has no business.
    settings.folders.app = QCoreApplication::applicationDirPath().toStdString();
    settings.folders.temp = QDir::tempPath().toStdString();
    const SystemFolders system = CurrentSystemFolders();
    settings.folders.windows = system.system;
    settings.folders.programFiles = system.programs;
    settings.updaterProgram = ProgramPart(ExecutableFileName("daubmate-updater"));
    settings.processId = CurrentProcessId();
    settings.managedInstall = IsManagedInstall(OwnExecutablePath());
    settings.canWriteFolder = CanWriteFolder;
    settings.startProgram = [](const std::string& program, const std::vector<std::string>& args) {
        QStringList list;
        for (const std::string& a : args)
            list << QString::fromStdString(a);
        return QProcess::startDetached(QString::fromStdString(program), list);
    };
    settings.openUrl = [](const std::string& url) { return QtDesktopOpener().Open(url); };
    settings.showText = ShowUpdateTextPrompt;
    // Only painting: clicks, keys, timers and chat lines wait until the check is over.
    settings.processEvents = [] {
        const BlockingWait::Scope waiting;
        BlockingWait::Pump();
    };
    settings.now = [] { return static_cast<int64_t>(std::time(nullptr)); };
    return settings;
}
