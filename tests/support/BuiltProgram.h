#pragma once
#include "platform/Processes.h"

#include <string>

// A program of this build by its name, with the system's file name (".exe" on Windows).
inline std::string BuiltProgram(const std::string& name)
{
    return std::string(DAUBMATE_BIN_DIR) + "/" + ExecutableFileName(name);
}
