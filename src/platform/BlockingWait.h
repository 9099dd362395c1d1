#pragma once
#include <functional>

class QObject;

// The GUI thread waits for the network in short slices and keeps its windows painted between
// them, without letting anything else in: while a wait is on, no timer fires, no user input is
// taken, and work that arrives meanwhile (chat lines, tray clicks, a request from a later
// instance) is held with RunWhenIdle until the wait is over. So a handler never finds itself
// re-entered from inside a service call, and the window still repaints and moves.
namespace BlockingWait {

// Longest stretch the GUI thread sleeps in poll() before it pumps again.
inline constexpr int SliceMs = 50;

// Marks the GUI thread as waiting for as long as it lives; nests.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// True on the GUI thread while a Scope lives.
bool Active();
// True on the thread of the application object (or when there is none: a plain program).
bool OnGuiThread();

// What keeps the windows painted; installed once by the application. Without one a wait only
// sleeps.
void SetPump(std::function<void()> pump);
// The application's pump: window-system events (exposes, moves) and repaints run; user input
// and timers wait. Socket notifiers run, so their owners hold any work back with RunWhenIdle.
void PaintWindows();
// Runs the pump when called on the GUI thread inside a Scope. Returns false once the process has
// been asked to end: the wait should then give up at once.
bool Pump();

// The process is asked to end (SIGTERM, the session ending): every wait on the GUI thread gives
// up and no new one starts. Safe to call from a signal handler.
void RequestEnd() noexcept;
bool EndRequested();
// For tests that request an end and then go on.
void ClearEndRequest();

// Runs work on context's thread: at once when called there and no wait is on, otherwise as a
// posted event that holds itself back until no wait is on any more. The order of held work is
// kept.
void RunWhenIdle(QObject* context, std::function<void()> work);

} // namespace BlockingWait
