// The real daubmate-server under the attacks it must stand, over real sockets: log-in floods,
// slow and idle clients, connection floods; HTTPS with the test CA; a stop or a crash in the
// middle of work. Peers use several loopback addresses (127.0.0.x), so per-address limits apply.
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestCa.h"

#include <QProcess>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One TCP connection to the server from a chosen loopback address.
class Peer
{
public:
    Peer(const std::string& from, uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
        m_connected = ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                      ::connect(m_fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
    }
    ~Peer() { ::close(m_fd); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Connected() const { return m_connected; }
    bool Send(const std::string& bytes)
    {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    // What arrives until the server closes the connection or timeout passes.
    std::string ReadUntilClosed(std::chrono::milliseconds timeout)
    {
        std::string received;
        const auto until = Clock::now() + timeout;
        while (Clock::now() < until) {
            pollfd fd{m_fd, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (::poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 1))) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                m_closed = true;
                break;
            }
            received.append(buffer, static_cast<size_t>(got));
        }
        return received;
    }
    // One whole answer (its header and Content-Length bytes), leaving the connection open.
    std::string ReadAnswer(std::chrono::milliseconds timeout)
    {
        std::string received;
        const auto until = Clock::now() + timeout;
        for (;;) {
            const size_t end = received.find("\r\n\r\n");
            if (end != std::string::npos) {
                const size_t length = received.find("Content-Length: ");
                if (length != std::string::npos && length < end &&
                    received.size() >= end + 4 + std::stoul(received.substr(length + 16)))
                    return received;
            }
            pollfd fd{m_fd, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return received;
            char buffer[4096];
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                m_closed = true;
                return received;
            }
            received.append(buffer, static_cast<size_t>(got));
        }
    }
    // Whether the last read ended because the server closed the connection.
    bool Closed() const { return m_closed; }
    // Whether the server has sent something (or closed) that is not read yet.
    bool Readable() const
    {
        pollfd fd{m_fd, POLLIN, 0};
        return ::poll(&fd, 1, 0) > 0;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
};

int StatusOf(const std::string& answer)
{
    return answer.starts_with("HTTP/1.1 ") ? std::atoi(answer.c_str() + 9) : 0;
}

std::string BodyOf(const std::string& answer)
{
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// One request on its own connection; the whole answer, or what came before the timeout.
std::string Get(const std::string& from, uint16_t port, const std::string& target,
                std::chrono::milliseconds timeout = 10s)
{
    Peer peer(from, port);
    peer.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    return peer.ReadUntilClosed(timeout);
}

std::string LogInTarget(const std::string& user, const std::string& password)
{
    return "/sys/dmt_login.jsp?un=" + user + "&pw=" + password + "&v=1.0.0.1&mac=noMAC";
}

bool SpinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(ServerDefence, LogInFloodFromOneAddressIsThrottledWhileOthersAreServed)
{
    // Real hashing cost and a single hashing slot: the flood would take every core without limits.
    ServerProcess server(DaubmateServerProgram(), {"--hash-cost", "interactive", "--hash-slots", "1"});
    ASSERT_TRUE(server.Started()) << server.Error();
    const uint16_t port = server.Port();
    // The holder of "demo" has logged in from 127.0.0.1 before.
    ASSERT_NE(BodyOf(Get("127.0.0.1", port, LogInTarget("demo", "demo123"))).find("id=\"1\""), std::string::npos);

    std::atomic<bool> stop{false};
    std::atomic<int> throttled{0};
    std::atomic<int> checked{0};
    std::atomic<int> busy{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < 4; ++t) {
        flood.emplace_back([&, t] {
            for (int i = 0; !stop; ++i) {
                const int status = StatusOf(Get(
                    "127.0.0.66", port, LogInTarget("demo", "guess" + std::to_string(t) + "x" + std::to_string(i))));
                (status == 429 ? throttled : status == 503 ? busy : checked)++;
            }
        });
    }
    ASSERT_TRUE(SpinUntil([&] { return throttled >= 8; }, 30s)) << "the flood was never throttled";

    // Meanwhile the alert page answers and another user logs in normally (a busy answer asks for
    // a retry, as the client's user would).
    EXPECT_EQ(StatusOf(Get("127.0.0.1", port, "/sys/dmt_alert.jsp")), 200);
    std::string answer;
    for (int attempt = 0; attempt < 20; ++attempt) {
        answer = Get("127.0.0.2", port, LogInTarget("bingofan", "daub2026"));
        if (StatusOf(answer) != 503)
            break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(StatusOf(answer), 200) << answer;
    EXPECT_NE(BodyOf(answer).find("id=\"2\""), std::string::npos) << answer;
    // The attacked account's holder is not locked out from the address they use.
    answer = Get("127.0.0.1", port, LogInTarget("demo", "demo123"));
    EXPECT_NE(BodyOf(answer).find("id=\"1\""), std::string::npos) << answer;
    stop = true;
    for (std::thread& thread : flood)
        thread.join();
    // Ten free failures, then one more try per doubling wait: a handful of hashes in all.
    EXPECT_LE(checked.load(), 16) << throttled << " throttled, " << busy << " busy";
}

TEST(ServerDefence, SlowAndIdleClientsHoldOnlyTheirOwnConnections)
{
    ServerProcess server(DaubmateServerProgram(),
                         {"--request-timeout", "2", "--keep-alive-timeout", "3", "--max-connections", "160"});
    ASSERT_TRUE(server.Started()) << server.Error();
    const uint16_t port = server.Port();

    // A hundred clients from a hundred addresses, each stuck in the middle of its request header.
    std::vector<std::unique_ptr<Peer>> slow;
    for (int i = 0; i < 100; ++i) {
        slow.push_back(std::make_unique<Peer>("127.0.1." + std::to_string(i + 1), port));
        ASSERT_TRUE(slow.back()->Connected());
        slow.back()->Send("GET /sys/dmt_alert.jsp HTTP/1.1\r\nHo");
    }
    const auto asked = Clock::now();
    const std::string alerts = Get("127.0.0.1", port, "/sys/dmt_alert.jsp", 5s);
    RecordProperty(
        "alert_page_ms_with_100_slow_clients",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count()));
    EXPECT_EQ(StatusOf(alerts), 200);
    EXPECT_NE(BodyOf(alerts).find("<alerts size="), std::string::npos);

    // One address gets 32 connections (each served once and kept open); the next one is told
    // "busy" at once.
    std::vector<std::unique_ptr<Peer>> greedy;
    for (int i = 0; i < 32; ++i) {
        greedy.push_back(std::make_unique<Peer>("127.0.2.1", port));
        greedy.back()->Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_EQ(StatusOf(greedy.back()->ReadAnswer(5s)), 200);
    }
    const std::string refused = Get("127.0.2.1", port, "/healthz", 5s);
    EXPECT_EQ(StatusOf(refused), 503) << refused;
    EXPECT_NE(refused.find("Retry-After: 1"), std::string::npos);
    // The whole server takes 160; past that everyone is told "busy" until connections end.
    std::vector<std::unique_ptr<Peer>> more;
    for (int i = 0; i < 40; ++i)
        more.push_back(std::make_unique<Peer>("127.0.3." + std::to_string(i + 1), port));
    EXPECT_EQ(StatusOf(Get("127.0.0.1", port, "/healthz", 5s)), 503);

    // Their deadlines end the slow requests, the keep-alive timeout the silent connections.
    for (auto& peer : slow) {
        peer->ReadUntilClosed(10s);
        EXPECT_TRUE(peer->Closed());
    }
    EXPECT_TRUE(SpinUntil([&] { return StatusOf(Get("127.0.0.1", port, "/healthz", 5s)) == 200; }, 10s));

    // A request trickled a byte at a time is cut at its deadline.
    Peer trickle("127.0.0.9", port);
    const std::string request = "GET /sys/dmt_alert.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: ";
    size_t sent = 0;
    while (sent < 100 && trickle.Send(std::string(1, request[sent % request.size()]))) {
        ++sent;
        trickle.ReadUntilClosed(250ms);
        if (trickle.Closed())
            break;
    }
    EXPECT_TRUE(trickle.Closed()) << sent << " bytes sent";
    EXPECT_LT(sent, 100u);
}

TEST(ServerDefence, HttpsServesThePagesWithTheTestCa)
{
    const TestCa ca;
    ASSERT_TRUE(ca.Made()) << ca.Error();
    ServerProcess server(DaubmateServerProgram(), {"--tls-cert", ca.ServerCertificate(), "--tls-key", ca.ServerKey()});
    ASSERT_TRUE(server.Started()) << server.Error();

    for (const std::string host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        httplib::SSLClient client(host, server.Port());
        client.set_ca_cert_path(ca.CaFile().c_str());
        client.enable_server_certificate_verification(true);
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        // Several requests on one kept-alive connection.
        const auto health = client.Get("/healthz");
        ASSERT_TRUE(health) << httplib::to_string(health.error());
        EXPECT_EQ(health->body, "ok");
        const auto login = client.Get(LogInTarget("demo", "demo123").c_str());
        ASSERT_TRUE(login);
        EXPECT_NE(login->body.find("<login id=\"1\""), std::string::npos) << login->body;
        const auto sites = client.Get("/sys/dmt_sponsor.jsp");
        ASSERT_TRUE(sites);
        EXPECT_NE(sites->body.find("<sponsors size=\"12\">"), std::string::npos);
    }

    // Without the test CA the certificate is refused; plain HTTP on the TLS port gets nothing.
    httplib::SSLClient stranger("127.0.0.1", server.Port());
    stranger.enable_server_certificate_verification(true);
    EXPECT_FALSE(stranger.Get("/healthz"));
    EXPECT_EQ(StatusOf(Get("127.0.0.1", server.Port(), "/healthz", 5s)), 0);
    httplib::SSLClient again("127.0.0.1", server.Port());
    again.set_ca_cert_path(ca.CaFile().c_str());
    const auto health = again.Get("/healthz");
    ASSERT_TRUE(health) << "the server goes on after a bad handshake";
    EXPECT_EQ(health->body, "ok");
}

TEST(ServerDefence, SigtermAnswersRequestsInFlightThenStops)
{
    ServerProcess server(DaubmateServerProgram());
    ASSERT_TRUE(server.Started()) << server.Error();
    Peer idle("127.0.0.1", server.Port());
    idle.Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    Peer halfway("127.0.0.1", server.Port());
    halfway.Send("GET /sys/dmt_sponsor.jsp HTTP/1.1\r\nHo");
    Peer silent("127.0.0.1", server.Port());
    silent.Send("GET /sys/dmt_sponsor.jsp HTTP/1.1\r\n");
    EXPECT_EQ(StatusOf(idle.ReadAnswer(5s)), 200);
    ASSERT_FALSE(idle.Closed()) << "kept alive";

    server.Signal(SIGTERM);
    halfway.Send("st: 127.0.0.1\r\n\r\n");
    const std::string answer = halfway.ReadUntilClosed(10s);
    EXPECT_EQ(StatusOf(answer), 200) << "the request begun before the stop is answered";
    EXPECT_NE(BodyOf(answer).find("<sponsors size=\"12\">"), std::string::npos);
    EXPECT_TRUE(halfway.Closed()) << "and its connection closed after it";
    idle.ReadUntilClosed(10s);
    EXPECT_TRUE(idle.Closed()) << "no further request is waited for";
    // The request that never ends is cut at the drain time; then the server is gone.
    ASSERT_TRUE(server.WaitForExit(15000));
    EXPECT_EQ(server.ExitCode(), 0);
    silent.ReadUntilClosed(1s);
    EXPECT_TRUE(silent.Closed());
}

TEST(ServerDefence, KilledMidStreamKeepsEveryCommittedRowAndRestartsAtOnce)
{
    TempDir dir;
    const std::string database = dir.File("crash.db");
    const std::vector<std::string> args = {"--accounts-per-address", "100000"};
    auto first = std::make_unique<ServerProcess>(DaubmateServerProgram(), args, database);
    ASSERT_TRUE(first->Started()) << first->Error();
    const uint16_t port = first->Port();

    // Account creations through the pages and alert publications through the admin commands,
    // both running when the server dies; a row counts as committed once its answer came.
    std::atomic<bool> stop{false};
    std::mutex committed;
    std::vector<std::string> createdUsers;
    std::thread accounts([&] {
        for (int i = 0; !stop; ++i) {
            const std::string name = "crash" + std::to_string(i);
            const std::string answer =
                Get("127.0.0.1", port, "/sys/dmt_client.jsp?ac=N&p1=" + name + "&p2=password1&p3=x%40mail.example", 2s);
            if (BodyOf(answer) == "status=\"ok\"") {
                std::lock_guard lock(committed);
                createdUsers.push_back(name);
            }
        }
    });
    std::vector<std::string> publishedTexts;
    std::thread alerts([&] {
        for (int i = 0; !stop && i < 40; ++i) {
            const std::string text = "crash-alert-" + std::to_string(i);
            const auto result =
                first->RunAdmin({"alert-publish", "--site", "101", "--kind", "jackpot", "--text", text, "--ttl", "60"});
            if (result.exitCode == 0) {
                std::lock_guard lock(committed);
                publishedTexts.push_back(text);
            }
        }
    });
    ASSERT_TRUE(SpinUntil(
        [&] {
            std::lock_guard lock(committed);
            return createdUsers.size() >= 20 && publishedTexts.size() >= 3;
        },
        30s));
    first->Signal(SIGKILL);
    ASSERT_TRUE(first->WaitForExit(5000));
    stop = true;
    accounts.join();
    alerts.join();

    // Restarted at once on the same port and data.
    ServerProcess second(DaubmateServerProgram(), {"--port", std::to_string(port)}, database);
    ASSERT_TRUE(second.Started()) << second.Error();
    EXPECT_EQ(second.Port(), port);
    EXPECT_EQ(BodyOf(Get("127.0.0.1", port, "/healthz")), "ok");
    const std::string users = second.Admin({"users"});
    for (const std::string& name : createdUsers)
        EXPECT_NE(users.find("\t" + name + "\t"), std::string::npos) << name;
    const std::string history = BodyOf(Get("127.0.0.1", port, "/sys/dmt_lastalerts.jsp"));
    for (const std::string& text : publishedTexts)
        EXPECT_NE(history.find(text), std::string::npos) << text;
    RecordProperty("committed_accounts", static_cast<int>(createdUsers.size()));
    RecordProperty("committed_alerts", static_cast<int>(publishedTexts.size()));

    second.StopAndCollectOutput();
    QProcess checkDb;
    checkDb.start(QString::fromStdString(DaubmateServerProgram()),
                  {"--db", QString::fromStdString(database), "--check-db"});
    ASSERT_TRUE(checkDb.waitForFinished(30000));
    EXPECT_EQ(checkDb.exitCode(), 0);
    EXPECT_EQ(checkDb.readAllStandardOutput().toStdString(), database + ": ok\n");
}

TEST(ServerDefence, OversizedRequestsAreRefusedAndCutOff)
{
    ServerProcess server(DaubmateServerProgram());
    ASSERT_TRUE(server.Started()) << server.Error();
    const std::string fill(1000, 'a');
    struct Case
    {
        const char* name;
        std::string start;
        std::string piece; // sent again and again
        int status;
    } cases[] = {
        {"header lines without end", "GET /sys/dmt_alert.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\n",
         "X-Fill: " + fill + "\r\n", 431},
        {"one header line without end", "GET /sys/dmt_alert.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Fill: ", fill, 431},
        {"chunked body without end",
         "POST /sys/dmt_alert.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         "3e8\r\n" + fill + "\r\n", 413},
        {"announced body past the cap",
         "POST /sys/dmt_alert.jsp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000000\r\n\r\n", fill, 413},
    };
    constexpr size_t Flood = 8 * 1024 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer("127.0.0.1", server.Port());
        ASSERT_TRUE(peer.Send(c.start));
        size_t sent = c.start.size();
        while (sent < Flood && !peer.Readable() && peer.Send(c.piece))
            sent += c.piece.size();
        const std::string answer = peer.ReadUntilClosed(15s);
        EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 200);
        EXPECT_TRUE(peer.Closed());
        EXPECT_LT(sent, Flood) << "the server read on";
    }
    EXPECT_EQ(StatusOf(Get("127.0.0.1", server.Port(), "/healthz")), 200);
}

TEST(ServerDefence, ParallelGuessesAtOneAccountGetOnlyItsFreeTries)
{
    // Real hashing cost, and room for every guess to wait for a slot: the longer a check takes,
    // the more guesses find a free try left while it runs, unless the try is taken first.
    ServerProcess server(DaubmateServerProgram(), {"--login-free-failures-per-account", "3", "--hash-cost",
                                                   "interactive", "--hash-slots", "4", "--hash-wait-ms", "60000"});
    ASSERT_TRUE(server.Started()) << server.Error();
    // Forty guesses at once from forty addresses, all connected before the first is sent.
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 40; ++i) {
        peers.push_back(std::make_unique<Peer>("127.0.4." + std::to_string(i + 1), server.Port()));
        ASSERT_TRUE(peers.back()->Connected());
    }
    std::atomic<bool> go{false};
    std::atomic<int> checked{0};
    std::atomic<int> throttled{0};
    std::vector<std::thread> guesses;
    for (int i = 0; i < 40; ++i) {
        guesses.emplace_back([&, i] {
            while (!go)
                std::this_thread::yield();
            peers[i]->Send("GET " + LogInTarget("demo", "guess" + std::to_string(i)) +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
            const int status = StatusOf(peers[i]->ReadUntilClosed(10s));
            (status == 429 ? throttled : checked)++;
        });
    }
    go = true;
    for (std::thread& guess : guesses)
        guess.join();
    // Three free failures; a fourth only if a guess came after the first wait (1 s) was over.
    EXPECT_LE(checked.load(), 4) << throttled << " throttled";
    EXPECT_EQ(checked + throttled, 40);
}

TEST(ServerDefence, AccessLogNamesTheClientAFrontSawAndEscapesControlBytes)
{
    ServerProcess server(DaubmateServerProgram(), {"--access-log", "--trust-proxy", "127.0.0.1"});
    ASSERT_TRUE(server.Started()) << server.Error();
    Peer peer("127.0.0.1", server.Port());
    // The client's own line comes first; the front adds its line after it.
    peer.Send("GET /sys/dmt_alert.jsp%0A10.6.6.6%20GET%20/forged%20200%1B[2J HTTP/1.1\r\nHost: 127.0.0.1\r\n"
              "X-Forwarded-For: 192.0.2.50\r\nX-Forwarded-For: 198.51.100.4\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(peer.ReadUntilClosed(10s)), 404);
    const std::string log = server.StopAndCollectOutput();
    EXPECT_NE(log.find("\n198.51.100.4 GET /sys/dmt_alert.jsp\\x0A10.6.6.6 GET /forged 200\\x1B[2J 404\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("\n10.6.6.6"), std::string::npos) << "a forged line";
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << "an escape sequence";
    EXPECT_EQ(log.find("192.0.2.50"), std::string::npos) << "the address the client claimed";
}

TEST(ServerDefence, PagesThatRecordARowPerRequestAreCappedAcrossInstances)
{
    // The caps count per clock hour: a test that began in an hour's last moments waits for the
    // next one rather than see its counts start again midway.
    const auto now = std::chrono::system_clock::now();
    const auto hour = std::chrono::floor<std::chrono::hours>(now);
    if (now - hour > 59min)
        std::this_thread::sleep_until(hour + 60min + 1s);
    // Two instances on one database: the counts live there, so the caps hold across both.
    TempDir dir;
    const std::vector<std::string> caps = {"--invitations-per-address",
                                           "3",
                                           "--invitations-per-account",
                                           "100",
                                           "--clicks-per-address",
                                           "4",
                                           "--max-outbox",
                                           "5"};
    ServerProcess first(DaubmateServerProgram(), caps, dir.File("shared.db"));
    ASSERT_TRUE(first.Started()) << first.Error();
    ServerProcess second(DaubmateServerProgram(), caps, dir.File("shared.db"));
    ASSERT_TRUE(second.Started()) << second.Error();
    // Refusals are held back a while each, so a few past each cap are enough.
    const auto statuses = [&](const std::string& from, const std::function<std::string(int)>& target, int requests) {
        std::vector<int> answers;
        for (int i = 0; i < requests; ++i)
            answers.push_back(StatusOf(Get(from, (i % 2 ? first : second).Port(), target(i))));
        return answers;
    };
    const auto invitation = [](int i) {
        return "/sys/dmt_invite.jsp?email=friend" + std::to_string(i) + "%40mail.example&uid=1&to=Friend&from=Demo";
    };
    EXPECT_EQ(statuses("127.0.0.7", invitation, 4), (std::vector<int>{200, 200, 200, 429}));
    const auto click = [](int i) {
        return i % 2 ? "/sys/dmt_track.jsp?site=101&pos=" + std::to_string(i) : "/sys/dmt_msgtrack.jsp?id=1";
    };
    EXPECT_EQ(statuses("127.0.0.7", click, 5), (std::vector<int>{200, 200, 200, 200, 429}));
    // Another address may invite too, until the outbox is full.
    EXPECT_EQ(statuses("127.0.0.8", invitation, 3), (std::vector<int>{200, 200, 503}));
    const std::string outbox = first.Admin({"outbox"});
    EXPECT_EQ(std::count(outbox.begin(), outbox.end(), '\n'), 6) << outbox;
    EXPECT_EQ(first.Admin({"outbox-sent", "--through", "5"}), "removed 5 invitations\n");
    EXPECT_EQ(StatusOf(Get("127.0.0.9", first.Port(), invitation(0))), 200);
    const std::string clicks = first.Admin({"clicks"});
    int64_t recorded = 0;
    std::istringstream lines(clicks);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line))
        recorded += std::stoll(line.substr(line.rfind('\t') + 1));
    EXPECT_EQ(recorded, 4) << clicks;
}
} // namespace
