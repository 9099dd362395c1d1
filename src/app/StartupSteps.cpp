#include "app/StartupSteps.h"

std::function<UpdateOutcome(const UpdateFileProgress&)> MakeUpdateStep(std::string controlFileUrl, Dialogs& dialogs)
{
    return [url = std::move(controlFileUrl), &dialogs](const UpdateFileProgress& progress) {
        UpdateEngine engine(url, dialogs);
        engine.OnFileProgress = progress;
        return engine.RunUpdate();
    };
}
