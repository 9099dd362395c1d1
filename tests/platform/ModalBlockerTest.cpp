// Input to the windows shown when a ModalBlocker is made is held back while it lives; windows
// shown later, and all windows after it, take input as usual.
#include "platform/ModalBlocker.h"

#include <QCloseEvent>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
class CountingWindow : public QWidget
{
public:
    int presses = 0;
    int keys = 0;
    bool closedByUser = false;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void closeEvent(QCloseEvent* event) override { closedByUser = event->spontaneous(); }
};

void UserInput(CountingWindow& window)
{
    QTest::mouseClick(&window, Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_A);
}

// The window manager's close button: a close event from the window system.
void UserCloses(QWidget& window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::sendEvent(&window, &close);
}
} // namespace

TEST(ModalBlocker, HoldsInputToTheWindowsShownAtItsStart)
{
    CountingWindow shown;
    shown.show();
    CountingWindow trayIcon; // as the tray icon's window, embedded in the panel
    trayIcon.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    trayIcon.show();
    CountingWindow later;
    int heldPresses = 0;
    {
        const ModalBlocker blocker([&] { ++heldPresses; });
        later.show();
        UserInput(shown);
        UserInput(trayIcon);
        UserInput(later);
        UserCloses(shown);
        EXPECT_EQ(shown.presses, 0);
        EXPECT_EQ(shown.keys, 0);
        EXPECT_FALSE(shown.closedByUser);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(heldPresses, 1);
        EXPECT_EQ(trayIcon.presses, 1);
        EXPECT_EQ(later.presses, 1);
        EXPECT_EQ(later.keys, 1);

        shown.close(); // the program's own close goes through
        EXPECT_FALSE(shown.isVisible());
        shown.show();
    }
    UserInput(shown);
    EXPECT_EQ(shown.presses, 1);
    EXPECT_EQ(shown.keys, 1);
    EXPECT_EQ(heldPresses, 1);
}

TEST(ModalBlocker, GivesTheActiveWindowBackAtItsEnd)
{
    QWidget main;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QWidget other;
    {
        const ModalBlocker blocker;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    }
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
}
