#include "platform/BlockingWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>
#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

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

// Windows' event dispatcher ignores X11ExcludeTimers: the timer events it still delivers while a
// wait pumps are held here, and each held timer fires once the wait is over, as it does where the
// flag is honoured.
class TimerHold : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* target, QEvent* event) override
    {
        // The dispatcher's own timer events are what turn into the timers' events.
        if (event->type() != QEvent::Timer || qobject_cast<QAbstractEventDispatcher*>(target) != nullptr)
            return false;
        const int id = static_cast<QTimerEvent*>(event)->timerId();
        const auto same = [&](const Held& held) { return held.first == target && held.second == id; };
        if (!Active()) {
            std::erase_if(m_held, same); // it fired on its own
            return false;
        }
        if (std::none_of(m_held.begin(), m_held.end(), same))
            m_held.emplace_back(target, id);
        return true;
    }

    void Release()
    {
        if (!m_held.empty())
            Post(this, [this] { Replay(); });
    }

private:
    using Held = std::pair<QPointer<QObject>, int>;

    void Replay()
    {
        const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        for (const Held& held : std::exchange(m_held, {})) {
            const QPointer<QObject>& target = held.first;
            const int id = held.second;
            if (target == nullptr || dispatcher == nullptr)
                continue;
            const auto timers = dispatcher->registeredTimers(target);
            if (std::none_of(timers.begin(), timers.end(), [&](const auto& timer) { return timer.timerId == id; }))
                continue; // stopped meanwhile
            QTimerEvent tick(id);
            QCoreApplication::sendEvent(target, &tick);
        }
    }

    std::vector<Held> m_held;
};

QPointer<TimerHold> g_timerHold;
} // namespace

Scope::Scope()
{
    if (OnGuiThread())
        ++g_depth;
}

Scope::~Scope()
{
    if (OnGuiThread() && --g_depth == 0 && g_timerHold)
        g_timerHold->Release();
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
    if (!g_timerHold && QCoreApplication::instance() != nullptr) {
        g_timerHold = new TimerHold(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(g_timerHold);
    }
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
