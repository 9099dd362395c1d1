// Simulated Daubmate clients against one service address, open loop: requests start on a fixed
// schedule whether or not earlier ones have been answered (as many independent clients do), so
// a slow server shows as latency, not as fewer requests. Each request is a new connection with
// the client's own request bytes, as the client makes them.
//   bench_server_load --target HOST:PORT --clients N [--seconds S] [--warmup S] [--users U]
//                     [--logins-per-client-day X] [--searches-per-client-day X] [--threads T]
// Every client polls the alert list and its system messages once a minute; log-ins and contact
// searches come at the given daily rates (accounts "<letter>load<k>" made by bench_server_seed).
// Latency counts from the moment a request was due, so a server that falls behind is seen.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <random>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Indexes the per-kind arrays below. KindCount is their size and is never scheduled.
enum Kind
{
    Alerts,
    Messages,
    Login,
    Search,
    KindCount
};
const char* const KindNames[KindCount] = {"alerts", "messages", "login", "search"};

// Defaults that Parse overrides. timeoutSeconds has no option, so it is always 10 s.
struct Options
{
    std::string host = "127.0.0.1";
    int port = 8080;
    double clients = 1000;
    double seconds = 20;
    double warmup = 3;
    int users = 10000;
    double loginsPerClientDay = 1;
    double searchesPerClientDay = 1;
    int threads = 2;
    double timeoutSeconds = 10;
};

// One per thread, merged in main. micros holds latencies in microseconds, and errors and
// errorKinds only count requests due after the warmup; errorKinds is keyed by the reason text
// given to fail.
struct Result
{
    std::vector<int64_t> micros[KindCount];
    int64_t errors[KindCount] = {};
    std::map<std::string, int64_t> errorKinds;
};

// One in-flight connection. out is sent from offset sent onward, and in gathers the answer until
// Complete accepts it.
struct Request
{
    int fd = -1;
    Kind kind = Alerts;
    Clock::time_point due;
    bool measured = false;
    std::string out;
    size_t sent = 0;
    std::string in;
};

// Builds a whole HTTP/1.1 GET with no body, drawing a user uniformly from 0 to users-1. A login
// for k = 27 becomes "bload27", the same name bench_server_seed makes.
std::string RequestBytes(const Options& options, Kind kind, std::mt19937& random)
{
    std::string target;
    std::uniform_int_distribution<int> user(0, options.users - 1);
    switch (kind) {
    case Alerts:
        target = "/sys/dmt_alert.jsp";
        break;
    case Messages:
        // After its first poll a client asks for messages above the last it saw.
        target = "/sys/dmt_msg.jsp?lid=1&uid=" + std::to_string(user(random) + 1);
        break;
    case Login: {
        const int k = user(random);
        target = "/sys/dmt_login.jsp?un=" + std::string(1, static_cast<char>('a' + k % 26)) + "load" +
                 std::to_string(k) + "&pw=load%2Dpassword&v=1%2E0%2E0%2E1&mac=noMAC";
        break;
    }
    case Search:
        // The letter comes from the raw engine output modulo 26, not from the user distribution.
        target = "/sys/dmt_contact.jsp?s=" + std::string(1, static_cast<char>('a' + random() % 26));
        break;
    default:
        break;
    }
    return "GET " + target + " HTTP/1.1\r\nContent-Type: text/html\r\nHost: " + options.host + ":" +
           std::to_string(options.port) +
           "\r\nAccept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; Daubmate)\r\n\r\n";
}

// Whether the answer is complete; status receives its code. Bodies come with Content-Length.
bool Complete(const std::string& in, int& status)
{
    const size_t headerEnd = in.find("\r\n\r\n");
    if (headerEnd == std::string::npos)
        return false;
    // Reads the code at offset 9, just after "HTTP/1.1 "; "HTTP/1.1 200 OK" gives 200. Shorter
    // input gives 0, which later counts as a failed status.
    status = in.size() > 12 ? std::atoi(in.c_str() + 9) : 0;
    size_t length = 0;
    // Lowercases a copy of the headers so the field matches in any case. The offset 17 is the
    // length of "\r\ncontent-length:".
    std::string lower = in.substr(0, headerEnd);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const size_t field = lower.find("\r\ncontent-length:");
    if (field != std::string::npos)
        length = std::strtoul(lower.c_str() + field + 17, nullptr, 10);
    // Without Content-Length, length stays 0 and the answer is complete as soon as the headers
    // end.
    return in.size() >= headerEnd + 4 + length;
}

// One event loop taking every threads-th request of the common schedule.
void Run(const Options& options, int index, Clock::time_point start, Result& result)
{
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    // Each thread gets a different seed that is the same on every run, so runs repeat their
    // request mix.
    std::mt19937 random(static_cast<unsigned>(index * 7919 + 1));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(options.port));
    inet_pton(AF_INET, options.host.c_str(), &address.sin_addr);

    // Rates per second; the kinds are interleaved in proportion.
    const double rates[KindCount] = {options.clients / 60, options.clients / 60,
                                     options.clients * options.loginsPerClientDay / 86400,
                                     options.clients * options.searchesPerClientDay / 86400};
    double total = 0;
    for (double rate : rates)
        total += rate;
    double owed[KindCount] = {};
    // The spacing of the shared schedule. Each thread takes slots index, index+threads and so on,
    // so together the threads cover every slot once.
    const auto interval = std::chrono::duration<double>(1.0 / total);
    const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(options.warmup + options.seconds));
    const auto measureFrom =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.warmup));
    const auto timeout =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.timeoutSeconds));

    std::map<int, Request> open;
    int64_t slot = index;
    // Counts the error only for measured requests, then unregisters, closes and erases the entry.
    // The reference is dead afterwards, so callers continue straight away.
    auto fail = [&](Request& request, const std::string& why) {
        if (request.measured) {
            ++result.errors[request.kind];
            ++result.errorKinds[why];
        }
        epoll_ctl(epoll, EPOLL_CTL_DEL, request.fd, nullptr);
        ::close(request.fd);
        open.erase(request.fd);
    };
    while (true) {
        const auto now = Clock::now();
        // Start every request that is due.
        while (true) {
            // The due time comes from the slot number, not from a running sum, so the schedule
            // does not drift.
            const auto due = start + std::chrono::duration_cast<Clock::duration>(interval * static_cast<double>(slot));
            if (due > now || due >= end)
                break;
            // Weighted round robin over the kinds.
            Kind kind = Alerts;
            double best = -1;
            for (int k = 0; k < KindCount; ++k) {
                owed[k] += rates[k] / total;
                if (owed[k] > best) {
                    best = owed[k];
                    kind = static_cast<Kind>(k);
                }
            }
            owed[kind] -= 1;
            slot += options.threads;
            Request request;
            request.kind = kind;
            request.due = due;
            // Requests due in the warmup still run but are left out of the results.
            request.measured = due >= measureFrom;
            request.out = RequestBytes(options, kind, random);
            request.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            // A request with no socket never enters open, so it only costs an error count.
            if (request.fd < 0) {
                if (request.measured) {
                    ++result.errors[kind];
                    ++result.errorKinds["no socket"];
                }
                continue;
            }
            const int one = 1;
            setsockopt(request.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            const int rc = ::connect(request.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            const int fd = request.fd;
            // The request is stored before the connect check so fail can find and erase it by fd.
            open[fd] = std::move(request);
            // A non-blocking connect normally returns EINPROGRESS; only other errors fail here.
            if (rc != 0 && errno != EINPROGRESS) {
                fail(open[fd], "connect");
                continue;
            }
            epoll_event event{};
            // EPOLLOUT fires once the connect finishes, and sending starts there.
            event.events = EPOLLOUT | EPOLLIN;
            event.data.fd = fd;
            epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
        }
        // The loop ends normally once the schedule is over and every answer has arrived.
        if (now >= end && open.empty())
            break;
        // Requests that took too long fail.
        for (auto it = open.begin(); it != open.end();) {
            auto next = std::next(it);
            if (now - it->second.due > timeout)
                fail(it->second, "timeout");
            it = next;
        }
        // Hard stop one timeout after the end; anything still open is closed at the end without
        // being counted.
        if (now >= end + timeout)
            break;
        epoll_event events[256];
        // A 1 ms wait keeps due requests from starting late.
        const int ready = epoll_wait(epoll, events, 256, 1);
        for (int e = 0; e < ready; ++e) {
            auto found = open.find(events[e].data.fd);
            if (found == open.end())
                continue;
            Request& request = found->second;
            if (events[e].events & EPOLLOUT && request.sent < request.out.size()) {
                const ssize_t wrote = ::send(request.fd, request.out.data() + request.sent,
                                             request.out.size() - request.sent, MSG_NOSIGNAL);
                if (wrote < 0 && errno != EAGAIN) {
                    fail(request, "send");
                    continue;
                }
                if (wrote > 0)
                    request.sent += static_cast<size_t>(wrote);
                // Once every byte is out, the socket watches only EPOLLIN, so a writable socket no
                // longer wakes the loop.
                if (request.sent == request.out.size()) {
                    epoll_event event{};
                    event.events = EPOLLIN;
                    event.data.fd = request.fd;
                    epoll_ctl(epoll, EPOLL_CTL_MOD, request.fd, &event);
                }
            }
            // HUP and ERR also go to recv, so a closed or failed connection shows up as a return
            // of zero or less.
            if (events[e].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
                char buffer[65536];
                const ssize_t got = ::recv(request.fd, buffer, sizeof buffer, 0);
                if (got < 0 && errno == EAGAIN)
                    continue;
                if (got > 0)
                    request.in.append(buffer, static_cast<size_t>(got));
                int status = 0;
                // A complete answer that is not 2xx is an error even though it arrived.
                if (Complete(request.in, status)) {
                    if (status / 100 != 2) {
                        fail(request, "status " + std::to_string(status));
                        continue;
                    }
                    if (request.measured)
                        result.micros[request.kind].push_back(
                            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - request.due).count());
                    epoll_ctl(epoll, EPOLL_CTL_DEL, request.fd, nullptr);
                    ::close(request.fd);
                    open.erase(found);
                } else if (got <= 0) {
                    fail(request, "closed early");
                }
            }
        }
    }
    // Requests cut off by the hard stop are closed here and appear in neither count.
    for (auto& [fd, request] : open)
        ::close(fd);
    ::close(epoll);
}

// Nearest rank at index floor(p·n), clamped to n-1, returned in milliseconds. For 10 values, p =
// 0.9 picks index 9 (the largest) and p = 0.5 picks the sixth smallest. nth_element reorders
// values, so the argument is not const.
double Percentile(std::vector<int64_t>& values, double p)
{
    if (values.empty())
        return 0;
    const size_t rank = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank), values.end());
    return static_cast<double>(values[rank]) / 1000.0;
}

// Takes values by copy so Percentile's reordering stays local. The rate divides by the measured
// seconds, which leave out the warmup.
void Print(const char* name, std::vector<int64_t> values, int64_t errors, double seconds)
{
    const double count = static_cast<double>(values.size());
    const double maximum =
        values.empty() ? 0 : static_cast<double>(*std::max_element(values.begin(), values.end())) / 1000.0;
    std::printf("%-9s %9.0f ok %6lld errors %8.1f/s   p50 %7.2f  p90 %7.2f  p99 %7.2f  max %8.2f ms\n", name, count,
                static_cast<long long>(errors), count / seconds, Percentile(values, 0.5), Percentile(values, 0.9),
                Percentile(values, 0.99), maximum);
}

// Reads name/value pairs. An unknown name fails, and --target is split at its last colon. users
// and threads are raised to at least 1.
bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--target") {
            const size_t colon = value.rfind(':');
            if (colon == std::string::npos)
                return false;
            options.host = value.substr(0, colon);
            options.port = std::atoi(value.c_str() + colon + 1);
        } else if (name == "--clients") {
            options.clients = std::atof(value.c_str());
        } else if (name == "--seconds") {
            options.seconds = std::atof(value.c_str());
        } else if (name == "--warmup") {
            options.warmup = std::atof(value.c_str());
        } else if (name == "--users") {
            options.users = std::max(1, std::atoi(value.c_str()));
        } else if (name == "--logins-per-client-day") {
            options.loginsPerClientDay = std::atof(value.c_str());
        } else if (name == "--searches-per-client-day") {
            options.searchesPerClientDay = std::atof(value.c_str());
        } else if (name == "--threads") {
            options.threads = std::max(1, std::atoi(value.c_str()));
        } else {
            return false;
        }
    }
    // An even argc means a name was left without a value.
    return (argc % 2) == 1 && options.clients > 0 && options.seconds > 0;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s --target HOST:PORT --clients N [--seconds S] [--warmup S] [--users U] "
                     "[--logins-per-client-day X] [--searches-per-client-day X] [--threads T]\n",
                     argv[0]);
        return 2;
    }
    // Every request in flight holds a descriptor.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    std::vector<Result> results(static_cast<size_t>(options.threads));
    // Starts 100 ms ahead so every thread can be running before the shared schedule begins.
    const auto start = Clock::now() + std::chrono::milliseconds(100);
    std::vector<std::thread> threads;
    for (int t = 0; t < options.threads; ++t)
        threads.emplace_back(Run, std::cref(options), t, start, std::ref(results[static_cast<size_t>(t)]));
    for (std::thread& thread : threads)
        thread.join();

    Result all;
    for (Result& result : results) {
        for (int k = 0; k < KindCount; ++k) {
            all.micros[k].insert(all.micros[k].end(), result.micros[k].begin(), result.micros[k].end());
            all.errors[k] += result.errors[k];
        }
        for (const auto& [why, count] : result.errorKinds)
            all.errorKinds[why] += count;
    }
    std::vector<int64_t> every;
    int64_t errors = 0;
    for (int k = 0; k < KindCount; ++k) {
        every.insert(every.end(), all.micros[k].begin(), all.micros[k].end());
        errors += all.errors[k];
    }
    // clients/30 is the two once-a-minute polls together; 1000 clients give about 33.36
    // requests/s.
    std::printf("%.0f clients for %.0f s: %.0f requests/s due\n", options.clients, options.seconds,
                options.clients / 30 +
                    options.clients * (options.loginsPerClientDay + options.searchesPerClientDay) / 86400);
    for (int k = 0; k < KindCount; ++k)
        Print(KindNames[k], all.micros[k], all.errors[k], options.seconds);
    Print("all", every, errors, options.seconds);
    for (const auto& [why, count] : all.errorKinds)
        std::printf("  error %s: %lld\n", why.c_str(), static_cast<long long>(count));
    return 0;
}
