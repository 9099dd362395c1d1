/*
 * Picks the Qt platform from environment values passed in as a function, and gathers a program's
 * window-placement options to hand to programs it starts.
 */
#include "platform/QtPlatformChoice.h"

QtPlatformChoice ChooseQtPlatform(const std::function<std::string(const char* name)>& getenv)
{
    // A platform the user set wins: both fields empty leave QT_QPA_PLATFORM as it is.
    if (!getenv("QT_QPA_PLATFORM").empty())
        return {};
    const bool wayland = !getenv("WAYLAND_DISPLAY").empty() || getenv("XDG_SESSION_TYPE") == "wayland";
    if (!wayland)
        return {};
    if (!getenv("DISPLAY").empty())
        return {"xcb", {}};
    return {{},
            "daubmate: this Wayland session offers no XWayland, so Daubmate cannot place its windows: the alert popup "
            "appears where the compositor puts it instead of above the taskbar. Start Daubmate with XWayland "
            "available (DISPLAY set) to keep its place."};
}

std::vector<std::string> QtDisplayArguments(const std::vector<std::string>& arguments)
{
    std::vector<std::string> chosen;
    // An option with no value after it is dropped; "--platform xcb" comes out as "-platform",
    // "xcb", and ++i skips the value so it is never taken as an option.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        std::string_view option = arguments[i];
        if (option.starts_with("--"))
            option.remove_prefix(1);
        if (option == "-platform" || option == "-display") {
            chosen.push_back(std::string(option));
            chosen.push_back(arguments[++i]);
        }
    }
    return chosen;
}
