#include "update/UpdateEngine.h"

#include "update/ConnectionCheck.h"

#include <QTemporaryDir>
#include <optional>

UpdateEngine::UpdateEngine(std::string controlFileUrl, Dialogs& dialogs, std::function<bool()> hasLiveConnection)
    : m_dialogs(dialogs), m_controlFileUrl(std::move(controlFileUrl)), m_hasLiveConnection(std::move(hasLiveConnection))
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

UpdateOutcome UpdateEngine::ProcessControlFile(const std::string&)
{
    return UpdateOutcome::NoChange;
}
