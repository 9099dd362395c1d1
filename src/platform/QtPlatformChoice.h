#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct QtPlatformChoice
{
    std::string platform; // for QT_QPA_PLATFORM; empty: Qt's own choice
    std::string notice;   // for stderr; empty: nothing to say
};

// Which Qt platform the client asks for, from its environment (getenv: a variable's value,
// empty when unset). A Wayland client cannot place its own windows, and the alert popup slides
// in above the taskbar: in a Wayland session the client runs on XWayland when the session offers
// one (DISPLAY is set), and otherwise says that the popup goes where the compositor puts it.
// A platform the user chose (QT_QPA_PLATFORM) is kept.
QtPlatformChoice ChooseQtPlatform(const std::function<std::string(const char* name)>& getenv);

// The options that choose where Qt shows windows ("-platform NAME", "-display NAME", each also
// with "--"), in order, from a program's arguments (the program name excluded), before Qt takes
// them out. Programs the client starts for a window of its own get them, so that window appears
// where the client's do.
std::vector<std::string> QtDisplayArguments(const std::vector<std::string>& arguments);
