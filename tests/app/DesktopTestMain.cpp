// The tests of this program run on a desktop of their own: an X server and a window manager with
// a taskbar, started before the application so that Qt shows its windows there.
#include "DesktopTest.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>
#include <string_view>

namespace {
XvfbDesktop* g_desktop = nullptr;
} // namespace

XvfbDesktop& Desktop()
{
    return *g_desktop;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no desktop.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
#ifdef _WIN32
    // Each test says why it is skipped.
    QApplication windowsApp(argc, argv);
    return RUN_ALL_TESTS();
#else
    XvfbDesktop desktop;
    if (!desktop.Started()) {
        std::fprintf(stderr, "no desktop for the tests: %s\n", desktop.Error().c_str());
        return 1;
    }
    g_desktop = &desktop;
    qputenv("DISPLAY", QByteArray::fromStdString(desktop.Display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The tray is the XEmbed one of this display, never a StatusNotifier host of some session.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
#endif
}
