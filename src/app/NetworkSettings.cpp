/*
 * Reads the network options from the settings store. Any timeout that is absent or invalid keeps
 * its NetSettings default. When no service host is set, the built-in one is used.
 */
#include "app/NetworkSettings.h"

#include "BuildConfig.h"
#include "app/SettingsStore.h"
#include "service/Text.h"

#include <charconv>
#include <optional>

namespace {
std::optional<std::chrono::seconds> Seconds(const std::string& text)
{
    const std::string value = Trim(text);
    int seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // Only a whole number from 1 to 600 after trimming is accepted. E.g. "30" gives 30 s, while
    // "30s", "0", "-5" or "601" leave the default in place.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || seconds < 1 || seconds > 600)
        return std::nullopt;
    return std::chrono::seconds(seconds);
}
} // namespace

NetSettings ReadNetSettings(const SettingsStore& settings)
{
    NetSettings net;
    if (const auto connect = Seconds(settings.ReadValue(SettingsValue::ConnectTimeout)))
        net.connectTimeout = *connect;
    if (const auto idle = Seconds(settings.ReadValue(SettingsValue::IdleTimeout)))
        net.idleTimeout = *idle;
    net.caFile = Trim(settings.ReadValue(SettingsValue::CaFile));
    return net;
}

std::string ReadServiceHost(const SettingsStore& settings)
{
    const std::string host = Trim(settings.ReadValue(SettingsValue::ServiceHost));
    return host.empty() ? std::string(BuildConfig::ServiceHost) : host;
}
