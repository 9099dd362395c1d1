#pragma once
#include <string_view>

// The console's one style sheet and one script, served from the program itself.
extern const std::string_view ConsoleStyleSheet;
extern const std::string_view ConsoleScript;
