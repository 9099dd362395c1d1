#pragma once
#include <QIcon>

// The application's icon, used by the windows and the tray.
QIcon AppIcon();
