#include "platform/BlockingWait.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>

namespace BlockingWait {
namespace {
// Touched only on the GUI thread; atomic so that other threads may ask.
std::atomic<int> g_depth{0};
std::atomic<bool> g_endRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "RequestEnd runs in a signal handler");
std::function<void()> g_pump;
bool g_pumping = false;

void Post(QObject* context, std::function<void()> work)
{
    QMetaObject::invokeMethod(
        context,
        [context, work = std::move(work)]() mutable {
            // Re-posted, it runs after what is queued now, so held work keeps its order.
            if (Active())
                Post(context, std::move(work));
            else
                work();
        },
        Qt::QueuedConnection);
}
} // namespace

Scope::Scope()
{
    if (OnGuiThread())
        ++g_depth;
}

Scope::~Scope()
{
    if (OnGuiThread())
        --g_depth;
}

bool Active()
{
    return g_depth.load() > 0 && OnGuiThread();
}

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void SetPump(std::function<void()> pump)
{
    g_pump = std::move(pump);
}

void PaintWindows()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
}

bool Pump()
{
    if (!OnGuiThread())
        return true;
    // A pump never runs inside itself: whatever it lets through must not start a second wait's
    // pumping underneath the first.
    if (g_pump && g_depth.load() > 0 && !g_pumping && !g_endRequested.load()) {
        g_pumping = true;
        g_pump();
        g_pumping = false;
    }
    return !g_endRequested.load();
}

void RequestEnd() noexcept
{
    g_endRequested.store(true);
}

bool EndRequested()
{
    return g_endRequested.load();
}

void ClearEndRequest()
{
    g_endRequested.store(false);
}

void RunWhenIdle(QObject* context, std::function<void()> work)
{
    if (QThread::currentThread() == context->thread() && !Active()) {
        work();
        return;
    }
    Post(context, std::move(work));
}

} // namespace BlockingWait
