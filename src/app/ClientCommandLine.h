#pragma once
#include <string>
#include <vector>

// The client takes nothing from its command line but --version and --help (platform/
// ProgramInfo.h). Anything else is ignored as it always was, but no longer silently.

std::string ClientHelpText();

// One line for stderr naming what is ignored; empty when nothing is. arguments: what is left
// after Qt took its own options (-platform, -display, -style...), the program name excluded.
std::string IgnoredArgumentsNote(const std::vector<std::string>& arguments);
