#include "app/StartupSteps.h"

#include "app/VersionInfo.h"
#include "update/UpdateSettings.h"

std::function<UpdateOutcome(const UpdateFileProgress&)> MakeUpdateStep(std::string controlFileUrl, Dialogs& dialogs)
{
    return [url = std::move(controlFileUrl), &dialogs](const UpdateFileProgress& progress) {
        UpdateSettings settings = DefaultUpdateSettings();
        // Installed files are compared by the version note our executables carry.
        settings.readFileVersion = [](const std::string& path) -> std::optional<UpdateVersion> {
            const TFileVersion v = ReadFileVersion(path);
            if (v == TFileVersion{})
                return std::nullopt;
            return UpdateVersion{static_cast<int32_t>(v.major) << 16 | v.minor,
                                 static_cast<int32_t>(v.release) << 16 | v.build};
        };
        UpdateEngine engine(url, dialogs, std::move(settings));
        engine.OnFileProgress = progress;
        return engine.RunUpdate();
    };
}
