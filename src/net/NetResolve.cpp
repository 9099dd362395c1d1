/*
 * Resolves a host and port to an addrinfo list for stream sockets. A numeric address is converted
 * at once, without a thread. Any other name is looked up by getaddrinfo on a detached thread while
 * the caller waits up to the deadline; on the GUI thread it waits in slices and pumps events
 * between them. The list comes back in a shared_ptr that frees it, or empty with failure and error
 * set.
 */
#include "net/NetResolve.h"

#include "platform/BlockingWait.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
// Shared between the waiter and the lookup thread through a shared_ptr, so a thread that finishes
// after the caller gave up still writes into a live object; the destructor frees any list nobody
// took.
struct Lookup
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    addrinfo* list = nullptr;
    ~Lookup()
    {
        if (list != nullptr)
            ::freeaddrinfo(list);
    }
};

int Resolve(const std::string& host, uint16_t port, int flags, addrinfo** list)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    return ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, list);
}

std::shared_ptr<addrinfo> Take(addrinfo*& list)
{
    addrinfo* taken = list;
    list = nullptr;
    // The source is set to null so the Lookup destructor does not free the list a second time.
    return std::shared_ptr<addrinfo>(taken, ::freeaddrinfo);
}
} // namespace

std::shared_ptr<addrinfo> ResolveHost(const std::string& host, uint16_t port, NetClock::time_point deadline,
                                      NetFailure& failure, std::string& error)
{
    addrinfo* literal = nullptr;
    // With AI_NUMERICHOST, getaddrinfo fails at once, without a name query, when host is not a
    // literal address.
    if (Resolve(host, port, AI_NUMERICHOST, &literal) == 0)
        return Take(literal);

    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host, port] {
        addrinfo* list = nullptr;
        const int status = Resolve(host, port, 0, &list);
        std::lock_guard lock(lookup->mutex);
        lookup->status = status;
        lookup->list = list;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();

    const BlockingWait::Scope scope;
    const bool gui = BlockingWait::OnGuiThread();
    std::unique_lock lock(lookup->mutex);
    for (;;) {
        const auto slice =
            gui ? std::min(deadline, NetClock::now() + std::chrono::milliseconds(BlockingWait::SliceMs)) : deadline;
        if (lookup->done.wait_until(lock, slice, [&] { return lookup->finished; }))
            break;
        if (NetClock::now() >= deadline) {
            failure = NetFailure::TimedOut;
            error = "looking up " + host + " took too long";
            return {};
        }
        // The lock is released during Pump so the lookup thread can store its result meanwhile.
        lock.unlock();
        const bool goOn = BlockingWait::Pump();
        lock.lock();
        if (!goOn) {
            failure = NetFailure::Ended;
            error = "the application is ending";
            return {};
        }
    }
    if (lookup->status != 0) {
        failure = NetFailure::Refused;
        error = "Host not found: " + NameLookupErrorText(lookup->status);
        return {};
    }
    return Take(lookup->list);
}
