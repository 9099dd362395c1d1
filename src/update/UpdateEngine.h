#pragma once
#include "update/UpdateDecision.h"
#include "update/UpdateDownload.h"
#include "update/UpdateSettings.h"

#include <functional>
#include <optional>
#include <string>

class Dialogs;

// What one check did.
enum class UpdateOutcome
{
    NoChange,        // nothing published, nothing fetched, or the check could not be made
    FilesDownloaded, // newer files are in place; the client goes on running
    Restarting       // the updater takes over; the application is ending
};

// The client's self-update: fetches the update control file and acts on it. A check that
// cannot be made (no connection, no control file, a broken transfer) ends silently.
class UpdateEngine
{
public:
    // controlFileUrl: the update control file ("Daubmate.INF" beside the service pages).
    // hasLiveConnection: whether to try at all.
    UpdateEngine(std::string controlFileUrl, Dialogs& dialogs,
                 std::function<bool()> hasLiveConnection = DefaultConnectionCheck());
    // The same with the surroundings given (tests: a test key, temporary folders).
    UpdateEngine(std::string controlFileUrl, Dialogs& dialogs, UpdateSettings settings,
                 std::function<bool()> hasLiveConnection = DefaultConnectionCheck());
    virtual ~UpdateEngine() = default;

    // Raised after every block of every download, the control file's own included.
    UpdateFileProgress OnFileProgress;

    // One complete check, synchronously.
    UpdateOutcome RunUpdate();

    static std::function<bool()> DefaultConnectionCheck();

protected:
    // Reads the fetched control file and carries out what it says. The file is deleted after
    // this returns. Nothing is acted on unless the file carries a valid signature.
    virtual UpdateOutcome ProcessControlFile(const std::string& controlFile);

    Dialogs& m_dialogs;

private:
    // One published file as this run put it in place.
    struct InstalledFile
    {
        std::string path;
        // One of the client's own files: it waits beside the file it replaces, as NAME_new, for
        // the updater to put it in place after the client has ended.
        bool component = false;
    };
    // Fetches one selected file into its target folder once its checksum matched (expanded when
    // compressed); nothing when any step failed. components: the client's own files (absolute,
    // links resolved) when a restart is wanted, else empty.
    std::optional<InstalledFile> InstallFile(const TFileDescription& file,
                                             const std::vector<std::string>& components) const;
    // OnFileProgress, then the events that waited meanwhile.
    UpdateFileProgress BlockProgress() const;

    UpdateSettings m_settings;
    std::string m_controlFileUrl;
    std::function<bool()> m_hasLiveConnection;
};
