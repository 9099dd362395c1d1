// Chat sessions against real IRC servers started by the test: ngircd, and InspIRCd, which takes
// no command before it has welcomed the client.
#include "chat/ChatSession.h"
#include "chat/IrcServerProcess.h"
#include "chat/ScriptedIrcPeer.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// One client as the main window wires it: presence kept in Users, messages and raw lines
// recorded.
struct Client
{
    explicit Client(std::string name) : Nick(name)
    {
        TIrcClient& irc = Session.IRC();
        irc.OnJoin = [&irc](const TIrcUser& user, const TIrcChannel*) { irc.Users.Acquire(user.Nick, user.Address); };
        auto forget = [&irc](const TIrcUser& user) {
            const int index = irc.Users.FindNick(user.Nick);
            if (index >= 0)
                irc.Users.DeleteAt(index);
        };
        irc.OnPart = [forget](const TIrcUser& user, const TIrcChannel*) { forget(user); };
        irc.OnQuit = forget;
        irc.OnMessage = [this](const TIrcUser& user, const TIrcChannel* channel, const std::string& text) {
            Messages.push_back(user.Nick + (channel ? "@" + channel->Name : std::string()) + ": " + text);
        };
        auto raw = irc.OnRaw;
        irc.OnRaw = [this, raw](const TIrcUser& user, const std::string& command, const std::string& content,
                                bool& suppress) {
            Commands.push_back(command);
            raw(user, command, content, suppress);
        };
        auto disconnected = irc.OnDisconnected;
        irc.OnDisconnected = [this, disconnected] {
            ++Disconnects;
            disconnected();
        };
    }

    void Start(const IrcServerProcess& server, const std::string& password)
    {
        const size_t cut = Nick.rfind('_');
        Session.StartChat("127.0.0.1", std::to_string(server.Port()), password, Nick.substr(0, cut),
                          Nick.substr(cut + 1));
    }

    bool Sees(const std::string& nick) { return Session.IRC().Users.FindNick(nick) >= 0; }
    bool Got(const std::string& command)
    {
        return std::find(Commands.begin(), Commands.end(), command) != Commands.end();
    }

    std::string Nick;
    ChatSession Session{{[] { return false; }, [] { return true; }, [this] { ++Rebuilds; }, [](int) {}}};
    std::vector<std::string> Messages;
    std::vector<std::string> Commands;
    int Disconnects = 0;
    int Rebuilds = 0;
};

} // namespace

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
    Client alice("alice_1");
    Client bob("bob_2");
    alice.Start(m_server, m_server.Password());
    ASSERT_TRUE(SpinUntil([&] { return alice.Got("366"); }));
    EXPECT_GE(alice.Rebuilds, 1);
    EXPECT_EQ(alice.Session.IRC().Users.At(alice.Session.IRC().Users.FindNick("alice_1")).RefCount, 2)
        << "own reference plus the channel's";

    bob.Start(m_server, m_server.Password());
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
    Client carol("carol_3");
    carol.Start(m_server, "not-the-password");
    ASSERT_TRUE(SpinUntil([&] { return carol.Got("ERROR"); }));
    ASSERT_TRUE(SpinUntil([&] { return carol.Session.ChatServerStatus() == "Disconnected"; }));
    EXPECT_EQ(carol.Disconnects, 1);
    EXPECT_EQ(carol.Session.IRC().Users.Count(), 0);
}

TEST_P(IrcServerTest, SameNickTwiceQuitsTheSecondClient)
{
    Client first("dave_4");
    Client second("dave_4");
    first.Start(m_server, m_server.Password());
    ASSERT_TRUE(SpinUntil([&] { return first.Got("366"); }));
    second.Start(m_server, m_server.Password());
    ASSERT_TRUE(SpinUntil([&] { return second.Got("433"); }));
    ASSERT_TRUE(SpinUntil([&] { return second.Session.ChatServerStatus() == "Disconnected"; }));
    EXPECT_EQ(second.Session.IRC().Users.Count(), 0);
    first.Session.KeepAlive();
    ASSERT_TRUE(SpinUntil([&] { return first.Got("421"); }));
    EXPECT_EQ(first.Session.ChatServerStatus(), "Connected");
}

TEST_P(IrcServerTest, ServerStoppedMidSessionEndsDisconnectedWithNobodyOnline)
{
    Client erin("erin_5");
    Client frank("frank_6");
    erin.Start(m_server, m_server.Password());
    frank.Start(m_server, m_server.Password());
    ASSERT_TRUE(SpinUntil([&] { return erin.Sees("frank_6") && frank.Sees("erin_5"); }));
    m_server.Stop();
    ASSERT_TRUE(SpinUntil([&] { return erin.Session.ChatServerStatus() == "Disconnected"; }));
    EXPECT_EQ(erin.Disconnects, 1);
    EXPECT_EQ(erin.Session.IRC().Users.Count(), 0);
    erin.Session.KeepAlive();
    EXPECT_EQ(erin.Disconnects, 1);
    EXPECT_EQ(erin.Session.ChatServerStatus(), "Disconnected");
}

INSTANTIATE_TEST_SUITE_P(Servers, IrcServerTest,
                         ::testing::Values(IrcServerProcess::Kind::Ngircd, IrcServerProcess::Kind::Inspircd),
                         [](const auto& server) { return std::string(IrcServerProcess::Name(server.param)); });

} // namespace
