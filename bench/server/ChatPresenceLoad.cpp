// What the one common channel costs a chat server: N clients register and join "#daubmate" as
// the client does (JOIN after the welcome, WHO after the names reply), then members leave and
// come back while all stay in the channel.
//   bench_chat_presence --port P --clients N --password PW [--server-pid PID] [--churn K]
// Prints the time until every client had its names and WHO replies, the bytes all clients
// received (each JOIN goes to every member: N*(N-1)/2 of them), the size of the last joiner's
// names and WHO replies, and, with the server's pid, its CPU time and resident memory. --churn:
// K members part and join again one after the other; the server's CPU time per part and join.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

struct Client
{
    int fd = -1;
    std::string nick;
    std::string in;
    size_t received = 0;
    size_t joinReplyBytes = 0; // names and WHO replies
    bool joined = false;
    bool whoDone = false;
};

void Send(int fd, const std::string& text)
{
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

// The server's user and system CPU seconds, and its resident memory in KiB.
std::pair<double, long> ServerUsage(long pid)
{
    if (pid <= 0)
        return {0, 0};
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15)
            ticks += std::atof(field.c_str());
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    long rss = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            rss = std::atol(line.c_str() + 6);
    }
    return {ticks / static_cast<double>(sysconf(_SC_CLK_TCK)), rss};
}

// Reads what has arrived; handles the lines the test waits for.
void Pump(int epoll, std::vector<Client>& clients, int waitMs)
{
    epoll_event events[512];
    const int ready = epoll_wait(epoll, events, 512, waitMs);
    for (int e = 0; e < ready; ++e) {
        Client& client = clients[events[e].data.u32];
        char buffer[65536];
        const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0)
            continue;
        client.received += static_cast<size_t>(got);
        client.in.append(buffer, static_cast<size_t>(got));
        size_t end;
        while ((end = client.in.find('\n')) != std::string::npos) {
            const std::string line = client.in.substr(0, end);
            client.in.erase(0, end + 1);
            std::istringstream words(line);
            std::string prefix, command;
            words >> prefix >> command;
            if (prefix == "PING")
                Send(client.fd, "PONG " + command + "\r\n");
            if (!client.whoDone && (command == "353" || command == "366" || command == "352" || command == "315"))
                client.joinReplyBytes += line.size() + 1;
            if (command == "001")
                Send(client.fd, "JOIN #daubmate\r\n");
            if (command == "366" && !client.joined) {
                client.joined = true;
                Send(client.fd, "WHO #daubmate\r\n");
            }
            if (command == "315")
                client.whoDone = true;
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    int count = 0;
    int churn = 0;
    long serverPid = 0;
    std::string password;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--port")
            port = std::atoi(argv[i + 1]);
        else if (name == "--clients")
            count = std::atoi(argv[i + 1]);
        else if (name == "--password")
            password = argv[i + 1];
        else if (name == "--server-pid")
            serverPid = std::atol(argv[i + 1]);
        else if (name == "--churn")
            churn = std::atoi(argv[i + 1]);
    }
    if (port <= 0 || count <= 0) {
        std::fprintf(stderr, "usage: %s --port P --clients N --password PW [--server-pid PID] [--churn K]\n", argv[0]);
        return 2;
    }
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    const auto [cpuBefore, rssBefore] = ServerUsage(serverPid);
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    std::vector<Client> clients(static_cast<size_t>(count));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        Client& client = clients[static_cast<size_t>(i)];
        client.nick = "user" + std::to_string(i) + "_" + std::to_string(i + 1);
        client.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::fprintf(stderr, "client %d cannot connect\n", i);
            return 1;
        }
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u32 = static_cast<uint32_t>(i);
        epoll_ctl(epoll, EPOLL_CTL_ADD, client.fd, &event);
        Send(client.fd, (password.empty() ? "" : "PASS " + password + "\r\n") + "NICK " + client.nick + "\r\nUSER " +
                            std::to_string(i + 1) + " 0 * :Real name\r\n");
        Pump(epoll, clients, 0);
    }
    auto allDone = [&] {
        for (const Client& client : clients) {
            if (!client.whoDone)
                return false;
        }
        return true;
    };
    while (!allDone()) {
        Pump(epoll, clients, 100);
        if (Clock::now() - start > std::chrono::minutes(5)) {
            std::fprintf(stderr, "not every client joined within 5 minutes\n");
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Let the last JOINs reach everyone.
    for (int i = 0; i < 20; ++i)
        Pump(epoll, clients, 50);
    size_t total = 0;
    for (const Client& client : clients)
        total += client.received;
    const auto [cpuAfter, rssAfter] = ServerUsage(serverPid);
    std::printf("%6d members: all joined in %6.2f s; clients received %8.1f MiB; last joiner's names+WHO %7.1f KiB; "
                "server CPU %6.2f s, memory %6.1f MiB\n",
                count, seconds, static_cast<double>(total) / 1048576.0,
                static_cast<double>(clients.back().joinReplyBytes) / 1024.0, cpuAfter - cpuBefore,
                static_cast<double>(rssAfter) / 1024.0);

    if (churn > 0) {
        const auto [cpuChurnBefore, rssUnused] = ServerUsage(serverPid);
        (void)rssUnused;
        const auto churnStart = Clock::now();
        for (int k = 0; k < churn; ++k) {
            Client& client = clients[static_cast<size_t>(k % count)];
            Send(client.fd, "PART #daubmate\r\nJOIN #daubmate\r\n");
            Pump(epoll, clients, 0);
        }
        for (int i = 0; i < 40; ++i)
            Pump(epoll, clients, 50);
        const auto [cpuChurnAfter, rssChurn] = ServerUsage(serverPid);
        (void)rssChurn;
        const double churnSeconds = std::chrono::duration<double>(Clock::now() - churnStart).count();
        std::printf("        %d part+join pairs in %.2f s: server CPU %.3f ms per pair (%d messages each)\n", churn,
                    churnSeconds, 1000.0 * (cpuChurnAfter - cpuChurnBefore) / churn, 2 * count);
    }
    for (const Client& client : clients)
        ::close(client.fd);
    return 0;
}
