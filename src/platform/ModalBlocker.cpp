#include "platform/ModalBlocker.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

ModalBlocker::ModalBlocker(std::function<void()> onHeldPress)
    : m_onHeldPress(std::move(onHeldPress)), m_active(QApplication::activeWindow())
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A window that bypasses the window manager, such as the tray icon embedded in the
        // panel, is no window of the application's own and stays usable.
        if (window->isVisible() && !window->windowFlags().testFlag(Qt::BypassWindowManagerHint))
            m_windows.append(window);
    }
    qApp->installEventFilter(this);
}

ModalBlocker::~ModalBlocker()
{
    qApp->removeEventFilter(this);
    // As when a modal window closes, the window that was active before is active again.
    if (m_active && m_active->isVisible())
        m_active->activateWindow();
}

bool ModalBlocker::Held(QObject* watched) const
{
    if (!watched->isWidgetType())
        return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    for (const QPointer<QWidget>& held : m_windows) {
        if (held && held == window)
            return true;
    }
    return false;
}

bool ModalBlocker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (!Held(watched))
            return false;
        if (m_onHeldPress)
            m_onHeldPress();
        return true;
    case QEvent::ShortcutOverride:
        // Accepted here, a key is no shortcut; the key press itself is then held back.
        if (!Held(watched))
            return false;
        event->accept();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return Held(watched);
    case QEvent::Close:
        // The user's close button; the program's own close() goes through.
        if (!event->spontaneous() || !Held(watched))
            return false;
        event->ignore();
        return true;
    default:
        return false;
    }
}
