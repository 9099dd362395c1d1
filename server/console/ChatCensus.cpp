/*
 * Counts the members of one chat channel over an IRC-style line protocol and keeps the latest
 * count. CountChatMembers connects, registers under a random nick, asks for the channel's names
 * once the server's 001 reply arrives, adds up the names sent back, and quits when the 366 reply
 * ends the list. ChatCensus runs this on its own thread once per interval, stores each count and
 * offers it to readers until it grows stale. Stop, which the destructor also calls, wakes that
 * thread and joins it.
 */
#include "server/console/ChatCensus.h"

#include "server/InputRules.h"

#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using SteadyClock = std::chrono::steady_clock;

// A plain TCP connection read line by line, every wait bounded by one deadline.
class LineConnection
{
public:
    // Tries each resolved address in turn with a nonblocking socket until one connects before the
    // deadline; if none does, m_fd stays -1 and Open reports false.
    LineConnection(const std::string& host, const std::string& port, SteadyClock::time_point deadline)
        : m_deadline(deadline)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
            return;
        for (addrinfo* address = found; address != nullptr && m_fd < 0; address = address->ai_next) {
            const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                continue;
            // A nonblocking connect usually returns EINPROGRESS; writability then means the
            // attempt finished, and SO_ERROR says whether it succeeded.
            if (::connect(fd, address->ai_addr, address->ai_addrlen) == 0 ||
                (errno == EINPROGRESS && Wait(fd, POLLOUT))) {
                int error = 0;
                socklen_t size = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
                    m_fd = fd;
                    break;
                }
            }
            ::close(fd);
        }
        ::freeaddrinfo(found);
    }
    ~LineConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LineConnection(const LineConnection&) = delete;
    LineConnection& operator=(const LineConnection&) = delete;

    bool Open() const { return m_fd >= 0; }

    bool Send(const std::string& line)
    {
        // Lines go out with CRLF; a partial send carries on from where it stopped, waiting for
        // writability within the same deadline.
        const std::string bytes = line + "\r\n";
        size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE.
            const ssize_t wrote = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (wrote > 0)
                sent += static_cast<size_t>(wrote);
            else if (wrote < 0 && (errno == EAGAIN || errno == EINTR) && Wait(m_fd, POLLOUT))
                continue;
            else
                return false;
        }
        return true;
    }

    // The next line without its line end; nothing when the peer closed or the deadline passed.
    std::optional<std::string> ReadLine()
    {
        for (;;) {
            // A complete line is cut from the buffer along with its LF, and a CR before the LF is
            // dropped, so both CRLF and bare LF endings work.
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
            // A chat server's lines are at most 512 bytes; anything longer is not one.
            if (m_buffer.size() > 4096 || !Wait(m_fd, POLLIN))
                return std::nullopt;
            char chunk[4096];
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            // Zero bytes means the peer closed; EAGAIN or EINTR just loops back to wait again.
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                return std::nullopt;
            if (got > 0)
                m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

private:
    bool Wait(int fd, short events) const
    {
        // Each wait gets only the time left until the one deadline, so connecting, sending and
        // reading together stay within the timeout; poll timing out or failing gives false.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - SteadyClock::now());
        if (left.count() <= 0)
            return false;
        pollfd wanted{fd, events, 0};
        return ::poll(&wanted, 1, static_cast<int>(left.count())) > 0;
    }

    int m_fd = -1;
    SteadyClock::time_point m_deadline;
    std::string m_buffer;
};

// The words of a line: an optional ":prefix", the command, its parameters, the trailing text.
struct IrcLine
{
    // The command word, such as PING or a three-digit reply.
    std::string command;
    // Middle words come first, then the text after " :" as one last entry with its blanks kept.
    std::vector<std::string> params;
};

// A leading :prefix is dropped and empty words from repeated blanks are skipped: ":srv 353 me = #c
// :a b c" gives command 353 and params me, =, #c and "a b c".
IrcLine ParseIrcLine(std::string line)
{
    IrcLine parsed;
    if (line.starts_with(':')) {
        const size_t blank = line.find(' ');
        line = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    while (!line.empty()) {
        if (line.front() == ':') {
            parsed.params.push_back(line.substr(1));
            break;
        }
        const size_t blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        if (!word.empty()) {
            if (parsed.command.empty())
                parsed.command = word;
            else
                parsed.params.push_back(word);
        }
        line = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    return parsed;
}

// Counts runs of non-blank characters, so extra blanks add nothing: " a  b " gives 2.
size_t CountNames(const std::string& names)
{
    size_t count = 0;
    bool inName = false;
    for (char c : names) {
        if (c == ' ') {
            inName = false;
        } else if (!inName) {
            inName = true;
            ++count;
        }
    }
    return count;
}
} // namespace

std::optional<int64_t> CountChatMembers(const ChatCensusTarget& target, std::chrono::milliseconds timeout)
{
    // One deadline covers the whole census: every connect, send and read below shares it.
    LineConnection connection(target.host, target.port, SteadyClock::now() + timeout);
    if (!connection.Open())
        return std::nullopt;
    // A nick of its own each time: a census still registered from before must not block this one.
    const std::string nick = "dmcensus" + std::to_string(randombytes_uniform(1000000));
    // The password line, when there is one, goes out before NICK and USER.
    if (!target.password.empty() && !connection.Send("PASS " + target.password))
        return std::nullopt;
    if (!connection.Send("NICK " + nick) || !connection.Send("USER " + target.user + " 0 * :Daubmate census"))
        return std::nullopt;
    // welcomed limits the NAMES request to one and ignores 353 and 366 replies that arrive before
    // it.
    bool welcomed = false;
    int64_t members = 0;
    while (const auto text = connection.ReadLine()) {
        const IrcLine line = ParseIrcLine(*text);
        if (line.command == "PING") {
            // PING is answered with its last parameter, or an empty one; a failed PONG is not
            // checked here, and a broken connection ends the read loop instead.
            connection.Send("PONG :" + (line.params.empty() ? std::string() : line.params.back()));
        } else if (line.command == "001" && !welcomed) {
            welcomed = true;
            if (!connection.Send("NAMES " + target.channel))
                return std::nullopt;
        } else if (line.command == "353" && welcomed && !line.params.empty()) {
            // Counts from every 353 reply are added, so a list sent over several lines is counted
            // in full.
            members += static_cast<int64_t>(CountNames(line.params.back()));
        } else if (line.command == "366" && welcomed) {
            // The QUIT is sent without checking; the count is returned either way.
            connection.Send("QUIT :census done");
            return members;
        } else if (line.command == "ERROR" || line.command == "432" || line.command == "433" || line.command == "464" ||
                   line.command == "465") {
            // An ERROR line or one of these replies ends the census with nothing instead of
            // waiting for the deadline.
            return std::nullopt;
        }
    }
    // The peer closed, or the deadline passed, before the list ended.
    return std::nullopt;
}

ChatCensus::ChatCensus(Storage& storage, std::function<ChatCensusTarget()> target, std::chrono::seconds interval,
                       Clock clock)
    : m_storage(storage), m_target(std::move(target)), m_interval(interval), m_clock(std::move(clock))
{}

ChatCensus::~ChatCensus()
{
    // Stopping here joins the thread before the members it uses are destroyed.
    Stop();
}

void ChatCensus::Start()
{
    // Calling this while a thread is still joinable assigns over a joinable std::thread, which
    // calls std::terminate.
    m_thread = std::thread([this] { Run(); });
}

void ChatCensus::Stop()
{
    {
        // m_stopping is set under the mutex so the wait in Run cannot miss it between checking and
        // sleeping; the notify then cuts the interval short.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // join may wait for a count in progress, which its own ten-second deadline bounds.
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<int64_t> ChatCensus::Latest() const
{
    // A negative value gives nothing, and so does a count older than two intervals: with a
    // 60-second interval, a count 121 seconds old is withheld.
    const int64_t latest = m_latest;
    if (latest < 0 || m_clock() - m_latestAt > 2 * m_interval.count())
        return std::nullopt;
    return latest;
}

void ChatCensus::Run()
{
    // The lock is held only to check m_stopping and to wait; the network count and the storage
    // write run unlocked, so Stop can set the flag without waiting for them.
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        lock.unlock();
        // The target is fetched anew each round, so its settings can change between counts.
        const auto count = CountChatMembers(m_target(), std::chrono::seconds(10));
        // A failed count leaves the previous one in place, and Latest lets it age out.
        if (count) {
            const int64_t now = m_clock();
            m_latest = *count;
            m_latestAt = now;
            try {
                m_storage.RecordChatCensus(now, *count);
            } catch (const StorageError&) {
                // The database is away for a moment; the next count is kept again.
            }
        }
        lock.lock();
        // Sleeps one interval but wakes at once when Stop sets m_stopping; the loop condition then
        // ends the thread.
        m_wake.wait_for(lock, m_interval, [this] { return m_stopping; });
    }
}
