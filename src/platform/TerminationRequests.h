#pragma once
#include <QObject>

// Asks from outside the program to end it: SIGTERM on POSIX; on Windows the end of the session
// (WM_QUERYENDSESSION, handled before it is answered, so that the program has closed by then)
// and the console's close, log-off and shut-down events. Every wait on the GUI thread gives up at
// once (BlockingWait::RequestEnd), then Requested is raised on the GUI thread. One instance at a
// time.
class TerminationRequests : public QObject
{
    Q_OBJECT
public:
    explicit TerminationRequests(QObject* parent = nullptr);
    ~TerminationRequests() override;

signals:
    void Requested();
};
