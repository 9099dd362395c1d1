#pragma once
#include <functional>

// Runs work on the GUI thread and returns when it is done. Called from the GUI thread itself it
// runs the work at once. From another thread it blocks that thread until the GUI thread has
// run the work; the GUI thread keeps serving its event loop meanwhile, so work that opens a
// modal dialog lets timers and other posted events through. Work running on the GUI thread
// must never wait for the calling thread, which is blocked here.
void RunOnGuiThread(const std::function<void()>& work);
