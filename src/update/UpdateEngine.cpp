#include "update/UpdateEngine.h"

#include "platform/Dialogs.h"
#include "service/Text.h"
#include "update/ConnectionCheck.h"
#include "update/ControlFileSignature.h"
#include "update/IniFile.h"
#include "update/SzddFile.h"
#include "update/UpdateInstaller.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// One published file of the control file.
struct TFileDescription
{
    std::string URL;
    std::string TargetDir;
    std::string LocalVersion;
    std::string NewVersion;
    int NewSize = 0;
    int NewCheckSum = -1;
    std::string NewDate;
    std::string NewTime;
    std::string Sha256;
    bool Compressed = false;
};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Publication date and time as the control file writes them ("dd/mm/yyyy", "hh:nn"); a date
// that cannot be read is 1 January 1980, a time that cannot be read is left out.
QDateTime ControlFileDateTime(const std::string& date, const std::string& time)
{
    QDate day = QDate::fromString(QString::fromStdString(Trim(date)), "dd/MM/yyyy");
    if (!day.isValid())
        day = QDate(1980, 1, 1);
    QTime clock = QTime::fromString(QString::fromStdString(Trim(time)), "hh:mm");
    return QDateTime(day, clock.isValid() ? clock : QTime(0, 0));
}

QDateTime LocalFileDate(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    return info.exists() ? info.lastModified() : QDateTime(QDate(1980, 1, 1), QTime(0, 0));
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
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
    const std::optional<std::string> controlFile = DownloadUpdateFile(m_controlFileUrl, work.path().toStdString());
    if (!controlFile)
        return UpdateOutcome::NoChange;
    return ProcessControlFile(*controlFile);
}

namespace {
// Whether the published file is newer than the local one; a local file without a version never
// counts as older.
bool NeedsUpdate(const std::string& newVersion, const std::string& localFile, int checksum, int size,
                 const UpdateSettings& settings)
{
    if (Trim(newVersion).empty() && size == 0 && checksum == -1)
        return true;
    if (localFile.empty())
        return true;
    if (checksum != -1)
        return checksum != AdditiveChecksum(localFile);
    if (size > 0) {
        std::error_code ec;
        const auto localSize = fs::file_size(localFile, ec);
        if (ec || localSize == 0 || localSize == static_cast<uintmax_t>(size))
            return false;
        return true;
    }
    const auto published = ParseUpdateVersion(Trim(newVersion));
    const auto local = settings.readFileVersion ? settings.readFileVersion(localFile) : std::nullopt;
    return published && local && IsOlderVersion(*local, *published);
}
} // namespace

namespace {
// Starts a control-file command (program, then blank-separated parameters; no shell) without
// waiting.
void StartCommand(const std::string& command, const UpdateSettings& settings)
{
    const std::vector<std::string> parts = SplitRestartCommand(command);
    if (!parts.empty() && settings.startProgram)
        settings.startProgram(parts[0], std::vector<std::string>(parts.begin() + 1, parts.end()));
}
} // namespace

UpdateOutcome UpdateEngine::ProcessControlFile(const std::string& controlFile)
{
    // Nothing the control file says is acted on unless our key signed it.
    const VerifiedControlFile verified = VerifyControlFile(ReadAll(controlFile), m_settings.publicKeyHex);
    if (verified.check != ControlFileCheck::Valid)
        return UpdateOutcome::NoChange;
    const IniFile ini = IniFile::Parse(verified.signedText);
    const auto expand = [&](const std::string& text) { return ExpandUpdateMacros(Trim(text), m_settings.folders); };

    const std::string restartCommand = expand(ini.ReadString("application", "appname"));
    bool restartWanted = ini.ReadInteger("application", "appupdate", 0) == 1 && !restartCommand.empty();
    const std::string components = expand(ini.ReadString("application", "appcomps"));
    const bool silentRestart = ini.ReadInteger("application", "silentrestart", 0) == 1;

    // Is there an update at all?
    bool update = false;
    const std::string localVersion = expand(ini.ReadString("update", "localversion"));
    if (ini.HasKey("update", "date")) {
        update = LocalFileDate(localVersion) <
                 ControlFileDateTime(ini.ReadString("update", "date"), ini.ReadString("update", "time"));
    } else if (!ini.ReadString("update", "unconditional").empty()) {
        update = true;
    } else if (!localVersion.empty()) {
        const std::string newVersion = ini.ReadString("update", "newversion");
        const int newSize = ini.ReadInteger("update", "newsize", 0);
        const int newChecksum = ini.ReadInteger("update", "newchecksum", -1);
        if (!newVersion.empty() || newSize > 0 || newChecksum != -1)
            update = NeedsUpdate(newVersion, localVersion, newChecksum, newSize, m_settings);
    }
    if (!update)
        return UpdateOutcome::NoChange;

    const std::string message = ini.ReadString("action", "msg");
    if (!message.empty())
        m_dialogs.Information(ExpandLineBreaks(message));
    StartCommand(expand(ini.ReadString("action", "runbefore")), m_settings);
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
            work.isValid() ? DownloadUpdateFile(file, work.path().toStdString()) : std::nullopt;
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

    // The published files and the ones newer than ours.
    std::vector<TFileDescription> files;
    const int count = ini.ReadInteger("files", "count", 0);
    for (int n = 1; n <= count && n <= 1000; ++n) {
        const std::string section = "file" + std::to_string(n);
        TFileDescription f;
        f.URL = expand(ini.ReadString(section, "url"));
        f.TargetDir = expand(ini.ReadString(section, "targetdir"));
        f.LocalVersion = expand(ini.ReadString(section, "localversion"));
        f.NewVersion = ini.ReadString(section, "newversion");
        f.NewSize = ini.ReadInteger(section, "newsize", 0);
        f.NewCheckSum = ini.ReadInteger(section, "newchecksum", -1);
        f.NewDate = ini.ReadString(section, "date");
        f.NewTime = ini.ReadString(section, "time");
        f.Sha256 = Lower(Trim(ini.ReadString(section, "sha256")));
        f.Compressed = ini.ReadInteger(section, "compressed", 0) == 1;
        files.push_back(std::move(f));
    }
    if (files.empty())
        return UpdateOutcome::NoChange;
    std::erase_if(files, [&](const TFileDescription& f) {
        if (!f.LocalVersion.empty() && !f.NewDate.empty())
            return fs::exists(f.LocalVersion) &&
                   !(LocalFileDate(f.LocalVersion) < ControlFileDateTime(f.NewDate, f.NewTime));
        return !NeedsUpdate(f.NewVersion, f.LocalVersion, f.NewCheckSum, f.NewSize, m_settings);
    });
    if (files.empty())
        return UpdateOutcome::NoChange;
    if (!m_dialogs.Confirm("Download update files ?"))
        return UpdateOutcome::NoChange;

    bool componentReplaced = false;
    bool anyInstalled = false;
    std::set<std::string> installed;
    for (const TFileDescription& f : files) {
        const std::string folder = ConfinedTargetFolder(f.TargetDir, m_settings.folders);
        if (folder.empty() || f.Sha256.size() != 64 || UpdateLocalName(f.URL).empty()) {
            restartWanted = false;
            continue;
        }
        std::error_code ec;
        fs::create_directories(folder, ec);
        // The file lands in a private folder beside its target and moves in only after its
        // checksum from the signed control file matched.
        const QTemporaryDir staging(QString::fromStdString(folder + "/.daubmate-update-XXXXXX"));
        const std::optional<std::string> downloaded =
            staging.isValid() ? DownloadUpdateFile(f.URL, staging.path().toStdString(), OnFileProgress) : std::nullopt;
        if (!downloaded || FileSha256(*downloaded) != f.Sha256) {
            restartWanted = false;
            continue;
        }
        std::string ready = *downloaded;
        if (f.Compressed && Lower(ready).ends_with(".cab") == false) {
            const std::optional<std::string> expandedName = SzddExpandedName(ready);
            if (!expandedName || *expandedName == ready || !ExpandSzdd(ready, *expandedName)) {
                restartWanted = false;
                continue;
            }
            ready = *expandedName;
        }
        const std::string name = fs::path(ready).filename().string();
        const std::string target = (fs::path(folder) / name).string();
        fs::rename(ready, target, ec);
        if (ec) {
            restartWanted = false;
            continue;
        }
        anyInstalled = true;
        installed.insert(target);
        if (Lower(components).find(Lower(name)) != std::string::npos)
            componentReplaced = true;
    }
    if (!anyInstalled)
        return UpdateOutcome::NoChange;
    StartCommand(expand(ini.ReadString("action", "runafter")), m_settings);
    if (!restartWanted || !componentReplaced)
        return UpdateOutcome::FilesDownloaded;

    // The updater only touches files that came verified from this run.
    std::vector<std::string> args{std::to_string(m_settings.processId), restartCommand};
    for (const std::string& component : SplitString(components, ' ')) {
        if (Trim(component).empty())
            continue;
        std::error_code ec;
        const std::string path = fs::weakly_canonical(fs::absolute(Trim(component)), ec).string();
        if (ec || !installed.count(path))
            return UpdateOutcome::FilesDownloaded;
        args.push_back(path);
    }
    if (!silentRestart && !m_dialogs.Confirm("Shutdown application to update executable files ?"))
        return UpdateOutcome::FilesDownloaded;
    // Without a running updater the client must not end: the user would be left with nothing.
    if (!m_settings.startProgram || !m_settings.startProgram(m_settings.updaterProgram, args))
        return UpdateOutcome::FilesDownloaded;
    return UpdateOutcome::Restarting;
}
