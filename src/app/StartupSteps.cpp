/*
 * Builds the start-up update step: a callable that, on each run, fills update settings from the
 * given network settings and the stored serial, then runs an UpdateEngine with the caller's
 * progress callback.
 */
#include "app/StartupSteps.h"

#include "platform/VersionInfo.h"
#include "service/Text.h"
#include "update/UpdateSettings.h"

#include <charconv>

std::function<UpdateOutcome(const UpdateFileProgress&)>
MakeUpdateStep(std::string controlFileUrl, Dialogs& dialogs, SettingsStore& store, const NetSettings& net,
               std::function<void(const std::string& url)> showHtmlDialog)
{
    // Dialogs and store are captured by reference, so both must outlive the returned step; net is
    // copied.
    return [url = std::move(controlFileUrl), &dialogs, &store, net,
            showHtmlDialog = std::move(showHtmlDialog)](const UpdateFileProgress& progress) {
        UpdateSettings settings = DefaultUpdateSettings();
        settings.net = net;
        settings.showHtmlDialog = showHtmlDialog;
        settings.readHighestSerial = [&store]() -> int64_t {
            const std::string text = Trim(store.ReadValue(SettingsValue::UpdateSerial));
            int64_t serial = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), serial);
            // Text that is not wholly a number, such as "12x" or an empty value, reads as serial
            // 0.
            return error == std::errc() && end == text.data() + text.size() ? serial : 0;
        };
        settings.storeHighestSerial = [&store](int64_t serial) {
            (void)store.WriteValue(SettingsValue::UpdateSerial, std::to_string(serial));
        };
        // Installed files are compared by the version note our executables carry.
        settings.readFileVersion = [](const std::string& path) -> std::optional<UpdateVersion> {
            const TFileVersion v = ReadFileVersion(path);
            if (v == TFileVersion{})
                return std::nullopt;
            // Packs the four parts into two ints, with major in the high 16 bits and minor in the
            // low 16 bits of the first; for example, 2.3 gives 0x20003.
            return UpdateVersion{static_cast<int32_t>(v.major) << 16 | v.minor,
                                 static_cast<int32_t>(v.release) << 16 | v.build};
        };
        UpdateEngine engine(url, dialogs, std::move(settings));
        engine.OnFileProgress = progress;
        return engine.RunUpdate();
    };
}
