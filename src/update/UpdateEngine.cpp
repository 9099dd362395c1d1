#include "update/UpdateEngine.h"

#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Processes.h"
#include "service/Text.h"
#include "update/ConnectionCheck.h"
#include "update/ControlFileSignature.h"
#include "update/IniFile.h"
#include "update/InstallKind.h"
#include "update/SzddFile.h"
#include "update/UpdateDecision.h"
#include "update/UpdateInstaller.h"

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A published file is fetched up to the size its signed section gives: "filesize" (the bytes as
// served), else "newsize" for a file served as it is installed.
uint64_t MaxDownloadBytes(const TFileDescription& f)
{
    if (f.FileSize > 0)
        return static_cast<uint64_t>(f.FileSize);
    if (!f.Compressed && f.NewSize > 0)
        return static_cast<uint64_t>(f.NewSize);
    return MaxUpdateFileBytes;
}

bool EndsWithNew(const std::string& name)
{
    return Lower(name).ends_with("_new");
}

// The path absolute with its links resolved; empty when it cannot be made so.
std::string ResolvedPath(const std::string& path)
{
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(PathFromUtf8(path)), ec);
    return ec ? std::string() : Utf8FromPath(resolved);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
} // namespace

UpdateEngine::UpdateEngine(std::string controlFileUrl, Dialogs& dialogs, std::function<bool()> hasLiveConnection)
    : UpdateEngine(std::move(controlFileUrl), dialogs, DefaultUpdateSettings(), std::move(hasLiveConnection))
{}

UpdateEngine::UpdateEngine(std::string controlFileUrl, Dialogs& dialogs, UpdateSettings settings,
                           std::function<bool()> hasLiveConnection)
    : m_dialogs(dialogs), m_settings(std::move(settings)), m_controlFileUrl(std::move(controlFileUrl)),
      m_hasLiveConnection(std::move(hasLiveConnection))
{}

std::function<bool()> UpdateEngine::DefaultConnectionCheck()
{
    return [] { return HasLiveConnection(); };
}

UpdateOutcome UpdateEngine::RunUpdate()
{
    if (m_hasLiveConnection && !m_hasLiveConnection())
        return UpdateOutcome::NoChange;
    // A folder of our own (mode 0700) for the control file copy: a fixed name in the shared
    // temporary folder could be planted or read by another user. Removed with the copy.
    const QTemporaryDir work;
    if (!work.isValid())
        return UpdateOutcome::NoChange;
    const std::optional<std::string> controlFile =
        DownloadUpdateFile(m_controlFileUrl, work.path().toStdString(), BlockProgress(), m_settings.net,
                           MaxControlFileBytes, m_settings.deadline);
    if (!controlFile)
        return UpdateOutcome::NoChange;
    return ProcessControlFile(*controlFile);
}

namespace {
// A control-file command as written: the program up to the first blank, then blank-separated
// parameters, each with its macros expanded afterwards (a folder may hold blanks).
std::vector<std::string> ControlCommand(const std::string& command, const UpdateSettings& settings)
{
    std::vector<std::string> parts = SplitRestartCommand(Trim(command));
    for (std::string& part : parts)
        part = ExpandControlValue(part, settings);
    return parts;
}

// Starts a control-file command (no shell) without waiting.
void StartCommand(const std::string& command, const UpdateSettings& settings)
{
    const std::vector<std::string> parts = ControlCommand(command, settings);
    if (!parts.empty() && settings.startProgram)
        settings.startProgram(parts[0], std::vector<std::string>(parts.begin() + 1, parts.end()));
}

// The restart command as the updater reads it: the program in double quotes, whatever it holds.
std::string RestartCommand(const std::vector<std::string>& parts)
{
    std::string command;
    for (const std::string& part : parts)
        command += command.empty() ? "\"" + part + "\"" : " " + part;
    return command;
}

// Where the system keeps a running program's files, the updater runs from a copy of its own in a
// private temporary folder, so that it holds none of the files it replaces; empty when it cannot
// be copied.
std::string UpdaterToStart(const UpdateSettings& settings)
{
    if (!RunningProgramFilesAreLocked())
        return settings.updaterProgram;
    std::error_code ec;
    fs::create_directories(PathFromUtf8(settings.folders.temp), ec);
    std::string folder = settings.folders.temp + "/daubmate-updater-XXXXXX";
    if (!CreateUniqueFolder(folder))
        return {};
    const fs::path copy = PathFromUtf8(folder) / PathFromUtf8(settings.updaterProgram).filename();
    fs::copy_file(PathFromUtf8(settings.updaterProgram), copy, ec);
    return ec ? std::string() : Utf8FromPath(copy);
}
} // namespace

UpdateOutcome UpdateEngine::ProcessControlFile(const std::string& controlFile)
{
    // Nothing the control file says is acted on unless our key signed it.
    const VerifiedControlFile verified = VerifyControlFile(ReadAll(controlFile), m_settings.publicKeyHex);
    if (verified.check != ControlFileCheck::Valid)
        return UpdateOutcome::NoChange;
    const IniFile ini = IniFile::Parse(verified.signedText);
    // A signed file is still refused when it has expired or is older than one already acted on:
    // it could be an old file served again to run its commands or bring back older files.
    const std::optional<ReleaseStamp> stamp = ReadReleaseStamp(ini);
    const int64_t now = m_settings.now ? m_settings.now() : 0;
    const int64_t highest = m_settings.readHighestSerial ? m_settings.readHighestSerial() : 0;
    if (CheckRelease(stamp, now, highest) != ReleaseCheck::Fresh)
        return UpdateOutcome::NoChange;
    if (stamp->serial > highest && m_settings.storeHighestSerial)
        m_settings.storeHighestSerial(stamp->serial);
    const auto expand = [&](const std::string& text) { return ExpandControlValue(text, m_settings); };

    const std::string restartCommand =
        RestartCommand(ControlCommand(ini.ReadString("application", "appname"), m_settings));
    bool restartWanted = ini.ReadInteger("application", "appupdate", 0) == 1 && !restartCommand.empty();
    // Blank-separated as written; each expanded on its own, as a folder may hold blanks.
    const std::vector<std::string> components = SplitString(ini.ReadString("application", "appcomps"), ' ');
    const bool silentRestart = ini.ReadInteger("application", "silentrestart", 0) == 1;

    if (!CheckForUpdate(ini, m_settings))
        return UpdateOutcome::NoChange;
    const std::string newVersion = ini.ReadString("update", "newversion");
    // The package manager owns this copy's files: replacing them would leave its records wrong,
    // and the next package upgrade would undo or break the update.
    if (m_settings.managedInstall) {
        m_dialogs.Information(ManagedUpdateText(newVersion));
        return UpdateOutcome::NoChange;
    }
    // The published files that are newer than ours.
    std::vector<TFileDescription> files = ReadFileList(ini, m_settings);
    std::erase_if(files, [&](const TFileDescription& f) { return !SelectFile(f, m_settings); });
    // All or nothing, and before anything the control file asks for: a copy that could take
    // only some of the files would be left half updated.
    for (const TFileDescription& f : files) {
        const std::string folder = ConfinedTargetFolder(f.TargetDir, m_settings.folders);
        if (!folder.empty() && m_settings.canWriteFolder && !m_settings.canWriteFolder(folder)) {
            m_dialogs.Information(UnwritableUpdateText(newVersion, folder));
            return UpdateOutcome::NoChange;
        }
    }

    const std::string message = ini.ReadString("action", "msg");
    if (!message.empty())
        m_dialogs.Information(ExpandLineBreaks(message));
    const std::string htmlDialog = expand(ini.ReadString("action", "htmldlg"));
    if (!htmlDialog.empty() && m_settings.showHtmlDialog)
        m_settings.showHtmlDialog(htmlDialog);
    StartCommand(ini.ReadString("action", "runbefore"), m_settings);
    const std::string showUrl = expand(ini.ReadString("action", "showURL"));
    if (!showUrl.empty() && m_settings.openUrl)
        m_settings.openUrl(showUrl);
    const std::string query = ini.ReadString("action", "query");
    if (!query.empty() && !m_dialogs.Confirm(ExpandLineBreaks(query)))
        return UpdateOutcome::NoChange;

    // What's new, then the licence; each fetched into our own folder, read and deleted.
    for (const bool licence : {false, true}) {
        const char* section = licence ? "eula" : "whatsnew";
        const std::string file = expand(ini.ReadString(section, "file"));
        if (file.empty())
            continue;
        const QTemporaryDir work;
        const std::optional<std::string> fetched =
            work.isValid() ? DownloadUpdateFile(file, work.path().toStdString(), BlockProgress(), m_settings.net,
                                                MaxUpdateTextBytes, m_settings.deadline)
                           : std::nullopt;
        if (!fetched)
            return UpdateOutcome::NoChange;
        UpdateTextPrompt prompt;
        prompt.licence = licence;
        prompt.caption = ini.ReadString(section, "caption");
        prompt.text = ReadAll(*fetched);
        prompt.okCaption = ini.ReadString(section, "okbtn", "Ok");
        prompt.cancelCaption = ini.ReadString(section, "cancelbtn", "Cancel");
        prompt.acceptCaption = ini.ReadString(section, "accept", "I accept");
        prompt.notAcceptCaption = ini.ReadString(section, "notaccept", "I do not accept");
        if (!m_settings.showText || !m_settings.showText(prompt))
            return UpdateOutcome::NoChange;
    }

    if (files.empty())
        return UpdateOutcome::NoChange;

    // The client's own files never go in place while it runs: the updater puts them there, all
    // or none, once it has ended. Named in appcomps by where they end up, as served, or as NAME_new.
    std::vector<std::string> componentPaths;
    if (restartWanted) {
        for (const std::string& component : components) {
            if (const std::string path = ResolvedPath(expand(component)); !path.empty())
                componentPaths.push_back(path);
        }
    }
    std::vector<InstalledFile> installed;
    if (m_dialogs.Confirm("Download update files ?")) {
        for (const TFileDescription& f : files) {
            const std::optional<InstalledFile> file = InstallFile(f, componentPaths);
            if (!file) {
                restartWanted = false;
                continue;
            }
            installed.push_back(*file);
        }
    }
    // Whatever became of the downloads, the control file's closing command runs once files were
    // selected.
    StartCommand(ini.ReadString("action", "runafter"), m_settings);
    if (installed.empty())
        return UpdateOutcome::NoChange;
    // The updater only touches files that came verified from this run.
    std::vector<std::string> args{std::to_string(m_settings.processId), restartCommand};
    for (const InstalledFile& file : installed) {
        if (file.component)
            args.push_back(file.path);
    }
    if (!restartWanted || args.size() == 2)
        return UpdateOutcome::FilesDownloaded;
    if (!silentRestart && !m_dialogs.Confirm("Shutdown application to update executable files ?"))
        return UpdateOutcome::FilesDownloaded;
    // Without a running updater the client must not end: the user would be left with nothing.
    const std::string updater = UpdaterToStart(m_settings);
    if (updater.empty() || !m_settings.startProgram || !m_settings.startProgram(updater, args))
        return UpdateOutcome::FilesDownloaded;
    return UpdateOutcome::Restarting;
}

std::optional<UpdateEngine::InstalledFile> UpdateEngine::InstallFile(const TFileDescription& f,
                                                                     const std::vector<std::string>& components) const
{
    const std::string folder = ConfinedTargetFolder(f.TargetDir, m_settings.folders);
    const std::string servedName = UpdateLocalName(f.URL);
    if (folder.empty() || f.Sha256.size() != 64 || servedName.empty())
        return std::nullopt;
    std::error_code ec;
    fs::create_directories(PathFromUtf8(folder), ec);
    // The file lands in a private folder beside its target and moves in only after its
    // checksum from the signed control file matched.
    const QTemporaryDir staging(QString::fromStdString(folder + "/.daubmate-update-XXXXXX"));
    const std::optional<std::string> downloaded =
        staging.isValid() ? DownloadUpdateFile(f.URL, staging.path().toStdString(), BlockProgress(), m_settings.net,
                                               MaxDownloadBytes(f), m_settings.deadline)
                          : std::nullopt;
    if (!downloaded || FileSha256(*downloaded) != f.Sha256)
        return std::nullopt;
    std::string ready = *downloaded;
    if (f.Compressed && !Lower(ready).ends_with(".cab")) {
        const std::optional<std::string> expandedName = SzddExpandedName(ready);
        if (!expandedName || *expandedName == ready || !ExpandSzdd(ready, *expandedName))
            return std::nullopt;
        ready = *expandedName;
    }
    InstalledFile installed;
    installed.path = Utf8FromPath(PathFromUtf8(folder) / PathFromUtf8(ready).filename());
    // Names compared as the file system compares them (on Windows: any case, either separator).
    const auto named = [&](const std::string& path) {
        return std::any_of(components.begin(), components.end(), [&](const std::string& component) {
            return ComparablePath(component) == ComparablePath(path);
        });
    };
    installed.component = named(installed.path) || named(installed.path + "_new") ||
                          named(Utf8FromPath(PathFromUtf8(folder) / PathFromUtf8(servedName)));
    if (installed.component && !EndsWithNew(installed.path))
        installed.path += "_new";
    fs::rename(PathFromUtf8(ready), PathFromUtf8(installed.path), ec);
    if (ec)
        return std::nullopt;
    return installed;
}

UpdateFileProgress UpdateEngine::BlockProgress() const
{
    return [this](const std::string& fileName, int64_t position, int64_t size) {
        if (OnFileProgress)
            OnFileProgress(fileName, position, size);
        // The window goes on answering (it repaints, it can be moved) while a file comes in.
        if (m_settings.processEvents)
            m_settings.processEvents();
    };
}
