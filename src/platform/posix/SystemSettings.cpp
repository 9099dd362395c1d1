#include "platform/SettingsBackend.h"

std::unique_ptr<SettingsBackend> SystemSettingsBackend()
{
    return nullptr; // programs keep their settings in files of their own
}
