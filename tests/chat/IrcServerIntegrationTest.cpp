// Chat sessions against real IRC servers started by the test: ngircd, and InspIRCd, which takes
// no command before it has welcomed the client.
#include "chat/ChatIdentity.h"
#include "chat/ChatSession.h"
#include "chat/ChatTestClient.h"
#include "chat/FreezingProxy.h"
#include "chat/IrcServerProcess.h"
#include "chat/ScriptedIrcPeer.h"
#include "server/SqliteStorage.h"
#include "server/console/ChatCensus.h"
#include "service/LoginAnswer.h"
#include "service/ServicePages.h"
#include "support/RawTcpServer.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestCa.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <random>

// Names the server in failure messages.
void PrintTo(IrcServerProcess::Kind kind, std::ostream* out)
{
    *out << IrcServerProcess::Name(kind);
}

namespace {

class IrcServerTest : public ::testing::TestWithParam<IrcServerProcess::Kind>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Ready()) << m_server.Log(); }

    IrcServerProcess m_server{GetParam(), IrcServerProcess::RandomPassword()};
};

TEST_P(IrcServerTest, TwoClientsMeetInTheChannelAndTalkPrivately)
{
    ChatTestClient alice("alice_1");
    ChatTestClient bob("bob_2");
    alice.Start(m_server);
    ASSERT_TRUE(SpinUntil([&] { return alice.Got("366"); }));
    EXPECT_GE(alice.Rebuilds, 1);
    EXPECT_EQ(alice.Session.IRC().Users.At(alice.Session.IRC().Users.FindNick("alice_1")).RefCount, 2)
        << "own reference plus the channel's";

    bob.Start(m_server);
    ASSERT_TRUE(SpinUntil([&] { return bob.Got("366") && alice.Sees("bob_2"); }));
    EXPECT_TRUE(bob.Sees("alice_1")) << "the names reply lists who was there first";

    alice.Session.IRC().SendPrivMsg("bob_2", "hello <b>bob</b>");
    ASSERT_TRUE(SpinUntil([&] { return !bob.Messages.empty(); }));
    EXPECT_EQ(bob.Messages, std::vector<std::string>{"alice_1: hello <b>bob</b>"});
    bob.Session.IRC().SendPrivMsg("ALICE_1", "hi");
    ASSERT_TRUE(SpinUntil([&] { return !alice.Messages.empty(); }));
    EXPECT_EQ(alice.Messages, std::vector<std::string>{"bob_2: hi"});

    // The keep-alive is refused as an unknown command, which changes nothing.
    const int usersBefore = alice.Session.IRC().Users.Count();
    alice.Session.KeepAlive();
    ASSERT_TRUE(SpinUntil([&] { return alice.Got("421"); }));
    EXPECT_EQ(alice.Session.ChatServerStatus(), "Connected");
    EXPECT_EQ(alice.Session.IRC().Users.Count(), usersBefore);
    EXPECT_EQ(alice.Disconnects, 0);

    bob.Session.IRC().SendLine("PART #daubmate");
    ASSERT_TRUE(SpinUntil([&] { return !alice.Sees("bob_2"); }));
    bob.Session.IRC().JoinChannel("#daubmate", "");
    ASSERT_TRUE(SpinUntil([&] { return alice.Sees("bob_2"); }));
    bob.Session.QuitAtExit();
    ASSERT_TRUE(SpinUntil([&] { return !alice.Sees("bob_2"); }));
    EXPECT_EQ(alice.Session.ChatServerStatus(), "Connected");
}

TEST_P(IrcServerTest, WrongPasswordEndsDisconnectedWithNobodyOnline)
{
    ChatTestClient carol("carol_3");
    carol.Start(m_server, "not-the-password");
    ASSERT_TRUE(SpinUntil([&] { return carol.Got("ERROR"); }));
    ASSERT_TRUE(SpinUntil([&] { return carol.Session.ChatServerStatus() == "Disconnected"; }));
    EXPECT_EQ(carol.Disconnects, 1);
    EXPECT_EQ(carol.Session.IRC().Users.Count(), 0);
}

TEST_P(IrcServerTest, SameNickTwiceQuitsTheSecondClient)
{
    ChatTestClient first("dave_4");
    ChatTestClient second("dave_4");
    first.Start(m_server);
    ASSERT_TRUE(SpinUntil([&] { return first.Got("366"); }));
    second.Start(m_server);
    ASSERT_TRUE(SpinUntil([&] { return second.Got("433"); }));
    ASSERT_TRUE(SpinUntil([&] { return second.Session.ChatServerStatus() == "Disconnected"; }));
    EXPECT_EQ(second.Session.IRC().Users.Count(), 0);
    first.Session.KeepAlive();
    ASSERT_TRUE(SpinUntil([&] { return first.Got("421"); }));
    EXPECT_EQ(first.Session.ChatServerStatus(), "Connected");
}

TEST_P(IrcServerTest, ServerStoppedMidSessionEndsDisconnectedWithNobodyOnline)
{
    ChatTestClient erin("erin_5");
    ChatTestClient frank("frank_6");
    erin.Start(m_server);
    frank.Start(m_server);
    ASSERT_TRUE(SpinUntil([&] { return erin.Sees("frank_6") && frank.Sees("erin_5"); }));
    m_server.Stop();
    ASSERT_TRUE(SpinUntil([&] { return erin.Session.ChatServerStatus() == "Disconnected"; }));
    EXPECT_EQ(erin.Disconnects, 1);
    EXPECT_EQ(erin.Session.IRC().Users.Count(), 0);
    erin.Session.KeepAlive();
    EXPECT_EQ(erin.Disconnects, 1);
    EXPECT_EQ(erin.Session.ChatServerStatus(), "Disconnected");
}

// The first member of the common channel tries to take it over (key, invitation only, operator,
// topic, kick): the server refuses each, nobody is operator, and the others stay in.
void ExpectNobodyOwnsTheChannel(ChatTestClient& first, ChatTestClient& second)
{
    const TIrcChannels::Record channel = first.Session.IRC().Channels().Find(ChatSession::Channel);
    ASSERT_TRUE(channel);
    for (const TIrcChannel::Member& member : channel->Names())
        EXPECT_FALSE(member.Operator) << member.Nick << " is operator";
    const std::vector<std::string> attempts = {"MODE #daubmate +k key", "MODE #daubmate +i",
                                               "MODE #daubmate +o " + first.Nick, "TOPIC #daubmate :mine",
                                               "KICK #daubmate " + second.Nick};
    for (const std::string& attempt : attempts)
        first.Session.IRC().SendLine(attempt);
    // Servers differ in the error they give (482 not operator, 484 nobody may be kicked).
    const auto refusals = [&] {
        return std::count_if(first.Commands.begin(), first.Commands.end(), [](const std::string& command) {
            return command.size() == 3 && (command[0] == '4' || command[0] == '5') && command != "421";
        });
    };
    ASSERT_TRUE(SpinUntil([&] { return refusals() == static_cast<std::ptrdiff_t>(attempts.size()); })) << refusals();
    first.Session.KeepAlive();
    ASSERT_TRUE(SpinUntil([&] { return first.Got("421"); }));
    EXPECT_FALSE(first.Got("MODE") || first.Got("KICK") || first.Got("TOPIC")) << "nothing changed";
    EXPECT_TRUE(first.Sees(second.Nick) && second.Sees(first.Nick));
}

TEST_P(IrcServerTest, TheCommonChannelBelongsToNobody)
{
    ChatTestClient alice("alice_1");
    ChatTestClient bob("bob_2");
    alice.Start(m_server);
    ASSERT_TRUE(SpinUntil([&] { return alice.Got("366"); }));
    bob.Start(m_server);
    ASSERT_TRUE(SpinUntil([&] { return alice.Sees("bob_2") && bob.Got("366"); }));
    ExpectNobodyOwnsTheChannel(alice, bob);
}

// The link dies without a close: the keep-alive's answer does not come, and the client takes the
// chat for closed within the deadline. The server keeps the old connection, and its nick, until
// its ping timeout; Reconnect at once waits for it instead of giving up.
TEST_P(IrcServerTest, HalfOpenLinkIsNoticedAndReconnectWaitsForTheNick)
{
    IrcServerProcess server(GetParam(), IrcServerProcess::RandomPassword(), {5, {}, {}, {}});
    ASSERT_TRUE(server.Ready()) << server.Log();
    FreezingProxy proxy(server.Port());
    ChatTestClient alice("alice_1");
    ChatTestClient bob("bob_2");
    alice.Session.IRC().Net.idleTimeout = std::chrono::seconds(1);
    alice.Session.NickRetryInterval = std::chrono::milliseconds(500);
    alice.Start(proxy.Port(), server.PasswordFor("1"));
    bob.Start(server);
    ASSERT_TRUE(SpinUntil([&] { return alice.Sees("bob_2") && bob.Sees("alice_1"); }));

    proxy.Freeze();
    alice.Session.KeepAlive();
    ASSERT_TRUE(SpinUntil([&] { return alice.Disconnects == 1; }, 3000)) << "noticed within the deadline";
    EXPECT_EQ(alice.Session.IRC().Users.Count(), 0);
    EXPECT_EQ(alice.Session.ChatServerStatus(), "Disconnected");
    EXPECT_TRUE(bob.Sees("alice_1")) << "the server still holds the vanished connection";

    alice.Commands.clear();
    alice.Session.ReconnectClick();
    ASSERT_TRUE(SpinUntil([&] { return alice.Got("433"); }));
    ASSERT_TRUE(SpinUntil([&] { return alice.Sees("bob_2") && bob.Sees("alice_1") && alice.Got("366"); }, 40000))
        << server.Log();
    EXPECT_EQ(alice.Session.IRC().CurrentNick(), "alice_1");
    alice.Session.IRC().SendPrivMsg("bob_2", "back");
    ASSERT_TRUE(SpinUntil([&] { return !bob.Messages.empty(); }));
    EXPECT_EQ(bob.Messages, std::vector<std::string>{"alice_1: back"});
}

TEST_P(IrcServerTest, CensusCountsTheChannelWithoutJoiningIt)
{
    ChatTestClient alice("alice_1");
    ChatTestClient bob("bob_2");
    alice.Start(m_server);
    bob.Start(m_server);
    ASSERT_TRUE(SpinUntil([&] { return alice.Sees("bob_2") && bob.Sees("alice_1"); }));
    const ChatCensusTarget target{"127.0.0.1", std::to_string(m_server.Port()), m_server.PasswordFor("0")};
    EXPECT_EQ(CountChatMembers(target, std::chrono::seconds(10)), 2);
    // Nobody saw the census come or go: a JOIN would have added it to alice's users.
    bob.Session.IRC().SendPrivMsg("alice_1", "after the census");
    ASSERT_TRUE(SpinUntil([&] { return !alice.Messages.empty(); }));
    EXPECT_EQ(alice.Session.IRC().Users.Count(), 2) << "alice and bob only";

    ChatCensusTarget wrong = target;
    wrong.password = "not-the-password";
    EXPECT_EQ(CountChatMembers(wrong, std::chrono::seconds(10)), std::nullopt);
    wrong = target;
    wrong.port = "1";
    EXPECT_EQ(CountChatMembers(wrong, std::chrono::seconds(10)), std::nullopt);
}

// The console's census thread: a count every interval, kept for the numbers and for the metrics.
TEST(ChatCensus, CountsEveryIntervalIntoTheStorage)
{
    IrcServerProcess chat(IrcServerProcess::Kind::Ngircd, IrcServerProcess::RandomPassword());
    ASSERT_TRUE(chat.Ready()) << chat.Log();
    ChatTestClient alice("alice_1");
    alice.Start(chat);
    ASSERT_TRUE(SpinUntil([&] { return alice.Got("366"); }));
    TempDir dir;
    SqliteStorage storage(dir.File("service.db"));
    int64_t now = 1'800'000'000;
    ChatCensus census(
        storage,
        [&] {
            return ChatCensusTarget{"127.0.0.1", std::to_string(chat.Port()), chat.PasswordFor("0")};
        },
        std::chrono::seconds(1), [&] { return now; });
    EXPECT_EQ(census.Latest(), std::nullopt);
    census.Start();
    ASSERT_TRUE(SpinUntil([&] { return storage.ChatCensusPeaks(now, now + 1, 1).size() == 1; }));
    EXPECT_EQ(storage.ChatCensusPeaks(now, now + 1, 1)[0].count, 1);
    EXPECT_EQ(census.Latest(), 1);
    census.Stop();
    now += 3;
    EXPECT_EQ(census.Latest(), std::nullopt) << "a count two intervals old is no longer shown";
}

INSTANTIATE_TEST_SUITE_P(Servers, IrcServerTest,
                         ::testing::Values(IrcServerProcess::Kind::Ngircd, IrcServerProcess::Kind::Inspircd),
                         [](const auto& server) { return std::string(IrcServerProcess::Name(server.param)); });

// Linked servers, as the cluster runs them: the channel is made by each server and nobody in it,
// on either side, is operator.
TEST(LinkedIrcServers, TheCommonChannelBelongsToNobody)
{
    const std::string password = IrcServerProcess::RandomPassword();
    const std::string link = IrcServerProcess::RandomPassword();
    IrcServerProcess first(IrcServerProcess::Kind::Ngircd, password,
                           {0, "one.daubmate.test", {"two.daubmate.test"}, link});
    ASSERT_TRUE(first.Ready()) << first.Log();
    IrcServerProcess second(IrcServerProcess::Kind::Ngircd, password,
                            {0, "two.daubmate.test", {"one.daubmate.test:" + std::to_string(first.Port())}, link});
    ASSERT_TRUE(second.Ready()) << second.Log();
    ChatTestClient alice("alice_1");
    ChatTestClient bob("bob_2");
    alice.Start(first);
    ASSERT_TRUE(SpinUntil([&] { return alice.Got("366"); }));
    bob.Start(second);
    ASSERT_TRUE(SpinUntil([&] { return alice.Sees("bob_2") && bob.Sees("alice_1"); }, 20000)) << second.Log();
    ExpectNobodyOwnsTheChannel(alice, bob);
    ExpectNobodyOwnsTheChannel(bob, alice);
}

// With PAM, ngircd lets a client register only as the account its chat token was made for, and
// shows that account's id as the user field without "~"; nicks stay free for anyone to take.
TEST(ChatIdentities, TheChatServerVouchesForTheAccountIdOnly)
{
    const std::string key = "key-" + IrcServerProcess::RandomPassword();
    IrcServerProcess server(IrcServerProcess::TokenKey{key});
    if (!server.Unavailable().empty())
        GTEST_SKIP() << "PAM cannot be set up here: " << server.Unavailable();
    ASSERT_TRUE(server.Ready()) << server.Log();

    // The owner: the chat token comes from the service's log-in answer.
    TempDir dir;
    std::ofstream(dir.File("key")) << key << "\n";
    // The service refuses a key that others may read.
    std::filesystem::permissions(dir.File("key"), std::filesystem::perms::owner_read);
    ServerProcess service(DaubmateServerProgram(), {"--chat-token-key-file", dir.File("key")});
    ASSERT_TRUE(service.Started()) << service.Error();
    const auto login =
        ReadLoginAnswer(ServicePages::ForHost(service.Host()).Login("bingofan", "daub2026", "1.0.0.1", "noMAC"));
    ASSERT_TRUE(login && login->Id == "2");
    ChatTestClient bob("bingofan_2");
    bob.Start(server, login->IRCPassword);
    ASSERT_TRUE(SpinUntil([&] { return bob.Got("366"); })) << server.Log();

    // Bob's account id with someone else's token, a forged one or none: refused.
    for (const std::string& password : {server.PasswordFor("7"), std::string("forged-token"), std::string()}) {
        SCOPED_TRACE(password);
        ChatTestClient impostor("bobby_2");
        impostor.Start(server, password);
        ASSERT_TRUE(SpinUntil([&] { return impostor.Session.ChatServerStatus() == "Disconnected"; }));
        EXPECT_FALSE(impostor.Got("001"));
    }

    // A member who was there first is confirmed by the WHO after the names reply.
    ChatTestClient alice("alice_1");
    alice.Start(server);
    ASSERT_TRUE(SpinUntil([&] { return alice.Got("315"); }));
    EXPECT_TRUE(IsChatUserOf(alice.AddressOf("bingofan_2"), "2")) << alice.AddressOf("bingofan_2");
    EXPECT_GE(alice.Rebuilds, 2) << "the view is rebuilt once the members are confirmed";

    // Account 7 may take kim's free nick, but everyone sees account 7 behind it.
    TIrcClient mallory;
    mallory.Nick = "kim_88";
    mallory.Username = "7";
    mallory.Password = server.PasswordFor("7");
    mallory.Host = "127.0.0.1";
    mallory.Port = server.Port();
    mallory.Connect();
    ASSERT_TRUE(SpinUntil([&] { return mallory.GetState() == TIrcClient::State::Connected; }));
    mallory.JoinChannel("#daubmate", "");
    ASSERT_TRUE(SpinUntil([&] { return alice.Sees("kim_88"); }));
    EXPECT_TRUE(IsChatUserOf(alice.AddressOf("kim_88"), "7")) << alice.AddressOf("kim_88");
    EXPECT_FALSE(IsChatUserOf(alice.AddressOf("kim_88"), "88"));

    // The console's census registers with a token for account 0, which no player has.
    const ChatCensusTarget census{"127.0.0.1", std::to_string(server.Port()), server.PasswordFor("0"), "0"};
    EXPECT_EQ(CountChatMembers(census, std::chrono::seconds(10)), 3) << server.Log();
    mallory.Disconnect(true);
}

// The log-in answer says the chat speaks TLS; the client then talks to ngircd's TLS port with the
// certificate checked, and a certificate it cannot check ends the attempt without a word in the
// clear.
TEST(ChatOverTls, TheLogInAnswerSendsTheClientToTheTlsPort)
{
    const TestCa ca;
    ASSERT_TRUE(ca.Made()) << ca.Error();
    const std::string password = IrcServerProcess::RandomPassword();
    IrcServerProcess chat(password, {ca.ServerCertificate(), ca.ServerKey()});
    ASSERT_TRUE(chat.Ready()) << chat.Log();
    ServerProcess service(DaubmateServerProgram(),
                          {"--chat-host", "127.0.0.1", "--chat-port", std::to_string(chat.Port()), "--chat-password",
                           password, "--chat-tls"});
    ASSERT_TRUE(service.Started()) << service.Error();
    const auto login = ReadLoginAnswer(ServicePages::ForHost(service.Host()).Login("demo", "demo123", "1.0.0.1", "x"));
    ASSERT_TRUE(login);
    ASSERT_TRUE(login->IRCTLS);

    ChatTestClient alice("alice_1");
    alice.Session.IRC().UseTls = login->IRCTLS;
    alice.Session.IRC().Net.caFile = ca.CaFile();
    alice.Session.StartChat(login->IRCServer, login->IRCPort, login->IRCPassword, "alice", "1");
    ASSERT_TRUE(SpinUntil([&] { return alice.Got("366"); })) << chat.Log();
    ChatTestClient bob("bob_2");
    bob.Session.IRC().UseTls = true;
    bob.Session.IRC().Net.caFile = ca.CaFile();
    bob.Start(chat);
    ASSERT_TRUE(SpinUntil([&] { return bob.Got("366") && alice.Sees("bob_2"); }));
    alice.Session.IRC().SendPrivMsg("bob_2", "over TLS");
    ASSERT_TRUE(SpinUntil([&] { return !bob.Messages.empty(); }));
    EXPECT_EQ(bob.Messages, std::vector<std::string>{"alice_1: over TLS"});

    // Without the test CA the chat stays closed, and nothing is tried in the clear.
    ChatTestClient stranger("carol_3");
    stranger.Session.IRC().UseTls = true;
    stranger.Start(chat);
    EXPECT_FALSE(stranger.Session.IRC().Connected());
    ScriptedIrcPeer plain;
    ChatTestClient misled("dave_4");
    misled.Session.IRC().UseTls = true;
    misled.Session.IRC().Net.caFile = ca.CaFile();
    misled.Session.IRC().Net.connectTimeout = std::chrono::milliseconds(500); // the peer never answers the handshake
    misled.Session.StartChat("127.0.0.1", std::to_string(plain.Port()), "pw", "dave", "4");
    EXPECT_FALSE(misled.Session.IRC().Connected());
    EXPECT_EQ(plain.Received().find("NICK"), std::string::npos) << plain.Received();
}
} // namespace
