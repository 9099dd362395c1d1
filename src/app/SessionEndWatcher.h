#pragma once
#include <QObject>

// Turns the end of the desktop session into one signal: the session manager's commit request
// and a request to end the program (SIGTERM and the like) both raise SessionEnding on the GUI
// thread.
class SessionEndWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SessionEndWatcher(QObject* parent = nullptr);
    ~SessionEndWatcher() override;

signals:
    void SessionEnding();
};
