// The scaled-out service as scripts/start-cluster.sh runs it: PostgreSQL, two instances behind
// HAProxy, two linked ngircd. Driven with the client's own service and chat classes.
#include "chat/ChatTestClient.h"
#include "chat/ScriptedIrcPeer.h"
#include "server/ClusterProcess.h"
#include "service/AlertListAnswer.h"
#include "service/LoginAnswer.h"
#include "service/ServicePages.h"
#include "support/RawTcpServer.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <set>
#include <thread>

namespace {

class ClusterTest : public ::testing::Test
{
protected:
    explicit ClusterTest(const std::vector<std::string>& serviceOptions = {}) : m_cluster({}, serviceOptions) {}
    void SetUp() override { ASSERT_TRUE(m_cluster.Ready()) << m_cluster.Error(); }

    ServicePages Service() const { return ServicePages::ForHost(m_cluster.Balancer()); }

    ClusterProcess m_cluster;
};

TEST_F(ClusterTest, UsersOnTwoChatServersMeetTalkAndGetTheSameAlert)
{
    ASSERT_EQ(m_cluster.Instances().size(), 2u);
    ASSERT_EQ(m_cluster.ChatPorts().size(), 2u);
    const auto demo = ReadLoginAnswer(Service().Login("demo", "demo123", "1.0.0.1", "noMAC"));
    const auto fan = ReadLoginAnswer(Service().Login("bingofan", "daub2026", "1.0.0.1", "noMAC"));
    ASSERT_TRUE(demo && fan && demo->Id == "1" && fan->Id == "2");
    // Account id mod 2 picks the server: id 1 the second, id 2 the first.
    EXPECT_EQ(demo->IRCPort, std::to_string(m_cluster.ChatPorts()[1]));
    EXPECT_EQ(fan->IRCPort, std::to_string(m_cluster.ChatPorts()[0]));

    ChatTestClient alice("demo_1");
    ChatTestClient bob("bingofan_2");
    alice.Start(static_cast<uint16_t>(std::stoi(demo->IRCPort)), demo->IRCPassword);
    ASSERT_TRUE(SpinUntil([&] { return alice.Got("366"); }));
    bob.Start(static_cast<uint16_t>(std::stoi(fan->IRCPort)), fan->IRCPassword);
    ASSERT_TRUE(SpinUntil([&] { return alice.Sees("bingofan_2") && bob.Sees("demo_1"); }))
        << "each sees the other come on-line across the link";
    // Identities checked on one server are vouched for on the other (without "~").
    ASSERT_TRUE(SpinUntil([&] { return bob.AddressOf("demo_1").starts_with("1@"); })) << bob.AddressOf("demo_1");
    EXPECT_TRUE(alice.AddressOf("bingofan_2").starts_with("2@")) << alice.AddressOf("bingofan_2");

    alice.Session.IRC().SendPrivMsg("bingofan_2", "over the link");
    bob.Session.IRC().SendPrivMsg("demo_1", "and back");
    ASSERT_TRUE(SpinUntil([&] { return !alice.Messages.empty() && !bob.Messages.empty(); }));
    EXPECT_EQ(bob.Messages, std::vector<std::string>{"demo_1: over the link"});
    EXPECT_EQ(alice.Messages, std::vector<std::string>{"bingofan_2: and back"});

    // The operator publishes on the shared database; every instance answers with it, so both
    // users' next polls through the balancer bring it whichever instance they reach.
    const std::string published = m_cluster.Admin(
        {"alert-publish", "--site", "104", "--kind", "jackpot", "--text", "Cluster jackpot", "--ttl", "5"});
    ASSERT_EQ(published.rfind("published alert", 0), 0u) << published;
    for (int poll = 0; poll < 4; ++poll) {
        SCOPED_TRACE(poll);
        const AlertList alerts = ReadAlertList(Service().FetchAlerts(), [](const std::string&) { return true; });
        ASSERT_TRUE(alerts.Complete);
        bool found = false;
        for (const AlertEntry& entry : alerts.Alerts)
            found = found || (entry.SponsorId == "104" && entry.Jackpot == "Cluster jackpot");
        EXPECT_TRUE(found);
    }
    bob.Session.QuitAtExit();
    ASSERT_TRUE(SpinUntil([&] { return !alice.Sees("bingofan_2"); })) << "leaving crosses the link too";
}

// Every client of the test comes from one address; the invitation caps would stop it early.
class ClusterUnderLoadTest : public ClusterTest
{
protected:
    ClusterUnderLoadTest()
        : ClusterTest({"--invitations-per-address", "1000000", "--invitations-per-account", "1000000", "--max-outbox",
                       "1000000"})
    {}
};

TEST_F(ClusterTest, TheBalancerNamesTheClientItselfAndLogsNoPassword)
{
    const size_t colon = m_cluster.Balancer().rfind(':');
    httplib::Client balancer(m_cluster.Balancer().substr(0, colon), std::stoi(m_cluster.Balancer().substr(colon + 1)));
    // The status, and the Retry-After of a refusal.
    const auto ask = [&](const std::string& target, const std::string& claimedAddress) {
        const auto answer = balancer.Get(target.c_str(), {{"X-Forwarded-For", claimedAddress}});
        return answer ? std::pair(answer->status, std::atoi(answer->get_header_value("Retry-After").c_str()))
                      : std::pair(0, 0);
    };
    const auto status = [&](const std::string& target, const std::string& claimedAddress) {
        return ask(target, claimedAddress).first;
    };
    ASSERT_EQ(status("/sys/dmt_login.jsp?un=demo&pw=demo123&v=1.0.0.1&mac=noMAC", "192.0.2.50"), 200);
    // The balancer logs a request once it is over, which may be a moment after the answer.
    EXPECT_TRUE(SpinUntil([&] {
        return m_cluster.Log("haproxy").find("\"GET /sys/dmt_login.jsp HTTP/1.1\"") != std::string::npos;
    })) << m_cluster.Log("haproxy");
    EXPECT_EQ(m_cluster.Log("haproxy").find("demo123"), std::string::npos) << m_cluster.Log("haproxy");

    // Guesses at many accounts, each from another address it claims: all come from this one,
    // which has ten free failures, then waits that double. Once the wait is long enough not to be
    // over by the next request, whatever that claims, it is refused.
    int refusedFor = 0;
    for (int i = 0; i < 30 && refusedFor < 8; ++i) {
        const auto [code, wait] =
            ask("/sys/dmt_login.jsp?un=nobody" + std::to_string(i) + "&pw=guess&v=1.0.0.1&mac=noMAC",
                "192.0.2." + std::to_string(i + 1));
        ASSERT_TRUE(code == 200 || code == 429) << code;
        refusedFor = code == 429 ? wait : 0;
    }
    ASSERT_GE(refusedFor, 8) << "guesses from claimed addresses were never refused";
    EXPECT_EQ(status("/sys/dmt_login.jsp?un=bingofan&pw=daub2026&v=1.0.0.1&mac=noMAC", "192.0.2.99"), 429);
}

TEST_F(ClusterUnderLoadTest, AnInstanceKilledUnderLoadLosesNoAnsweredRequest)
{
    // Clients poll and send invitations (each one a row) through the balancer while one
    // instance is killed outright. The balancer retries what the dead instance refused or left
    // unanswered on the other one; every invitation answered "ok" must be in the database.
    // Without the balancer's retries hundreds of requests fail here.
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::mutex mutex;
    std::vector<std::string> failures;
    std::set<std::string> confirmed;
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&, c] {
            const ServicePages service = Service();
            for (int n = 0; !stop && n < 2000; ++n) {
                const std::string name = "friend" + std::to_string(c) + "x" + std::to_string(n);
                const std::string answer =
                    n % 2 ? service.FetchAlerts() : service.SendInvitation(name + "@mail.example", "1", name, "demo");
                std::lock_guard lock(mutex);
                if (answer.starts_with("!ERROR!")) {
                    failures.push_back(answer);
                    continue;
                }
                ++answered;
                if (n % 2 == 0)
                    confirmed.insert(name);
            }
        });
    }
    // The kill lands while requests are in flight; then the survivor must serve on.
    const bool loaded = SpinUntil([&] { return answered > 100; }, 30000);
    const bool killed = loaded && ::kill(static_cast<pid_t>(m_cluster.Instances()[0].pid), SIGKILL) == 0;
    const int atKill = answered;
    const bool servedOn = killed && SpinUntil([&] { return answered > atKill + 300; }, 30000);
    stop = true;
    for (std::thread& client : clients)
        client.join();
    ASSERT_TRUE(loaded && killed);
    EXPECT_TRUE(servedOn) << answered - atKill << " answered after the kill";

    // Only an answer the dead instance had begun to send cannot be taken back: at most one
    // request per client fails, and its client sees an error, not a wrong answer.
    EXPECT_LE(failures.size(), clients.size()) << "first: " << failures.front();
    const std::string outbox = m_cluster.Admin({"outbox"});
    size_t missing = 0;
    for (const std::string& name : confirmed)
        missing += outbox.find("\t" + name + "\t") == std::string::npos ? 1 : 0;
    EXPECT_EQ(missing, 0u) << "of " << confirmed.size() << " invitations answered";
}

// A stop returns only once everything the script started has ended, however the signal comes (the
// terminal sends Ctrl-C to the whole group: script, database and all), so a start right after
// finds nothing of the last run in its way.
TEST(ClusterRestart, StartsAgainRightAfterAStop)
{
    TempDir folder;
    std::filesystem::permissions(folder.Path(),
                                 std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    const std::string state = folder.File("cluster");
    for (const int signal : {SIGINT, SIGTERM, 0}) {
        SCOPED_TRACE(signal == SIGINT ? "after Ctrl-C" : signal == SIGTERM ? "after SIGTERM" : "");
        ClusterProcess cluster(state);
        ASSERT_TRUE(cluster.Ready()) << cluster.Error();
        EXPECT_FALSE(
            ReadLoginAnswer(ServicePages::ForHost(cluster.Balancer()).Login("demo", "demo123", "1", "x"))->Refused());
        if (signal == 0)
            break;
        ASSERT_TRUE(cluster.StopGroup(signal, 120000));
        EXPECT_FALSE(std::filesystem::exists(state + "/db/data/postmaster.pid")) << "the database is still running";
    }
}
} // namespace
