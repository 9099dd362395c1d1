#pragma once
#include <QObject>

class QSocketNotifier;

// Turns the end of the desktop session into one signal: the session manager's commit request
// and SIGTERM both raise SessionEnding on the GUI thread.
class SessionEndWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SessionEndWatcher(QObject* parent = nullptr);
    ~SessionEndWatcher() override;

signals:
    void SessionEnding();

private:
    QSocketNotifier* m_notifier = nullptr;
};
