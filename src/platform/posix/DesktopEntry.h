#pragma once
#include "platform/ShortcutFile.h"

// The freedesktop desktop entry that WriteShortcutFile writes: quoted so that any path reaches
// the program as one argument.
std::string DesktopEntryText(const ShortcutTarget& target);
