#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// While it lives, the user's input to the windows shown when it was made is held back, as a
// modal window of this process would hold it: for a modal window that another process shows.
// Windows shown later (a tray menu, a popup) and the tray icon take input as usual; timers,
// sockets and painting go on. A press on a held window calls onHeldPress, which can bring the
// modal window forward. At its end the window that was active before is activated again.
class ModalBlocker : public QObject
{
public:
    explicit ModalBlocker(std::function<void()> onHeldPress = {});
    ~ModalBlocker() override;
    ModalBlocker(const ModalBlocker&) = delete;
    ModalBlocker& operator=(const ModalBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Held(QObject* watched) const;

    std::function<void()> m_onHeldPress;
    QPointer<QWidget> m_active;
    QList<QPointer<QWidget>> m_windows;
};
