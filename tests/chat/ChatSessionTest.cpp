// The chat session against the scripted peer: what goes on the wire, and when the contacts
// view is rebuilt or every user dropped.
#include "chat/ChatSession.h"

#include "chat/IrcError.h"
#include "chat/ScriptedIrcPeer.h"
#include "support/RawTcpServer.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

class ChatSessionTest : public ::testing::Test
{
protected:
    ChatSessionTest()
        : m_session({[this] { return m_shuttingDown; }, [this] { return m_contactsShown; }, [this] { ++m_rebuilds; },
                     [this](int ms) { m_waits.push_back(ms); },
                     [this] { m_presenceReads.push_back(m_session.IRC().Users.Count()); },
                     [this] {
                         ++m_renewals;
                         return m_renewal;
                     },
                     [this](const std::string& nick) { m_undelivered.push_back(nick); }})
    {}

    // The USER line carries the account id (which the chat server checks against the password,
    // the chat token) and names the server of the last welcome, or the local address before any.
    std::string Registration(const std::string& password, const std::string& serverName = "") const
    {
        const std::string local = TIrcClient::LocalAddress();
        return (password.empty() ? "" : "PASS " + password + "\r\n\r\n") + "NICK player7_1234\r\n\r\nUSER 1234 " +
               local + " " + (serverName.empty() ? local : serverName) + " :Real name\r\n\r\n";
    }

    // Connects and registers; the server has not welcomed the client yet.
    void Register(const std::string& password = "pw")
    {
        m_session.StartChat("127.0.0.1", std::to_string(m_peer.Port()), password, "player7", "1234");
        // The USER line names the server of an earlier connection's welcome.
        ASSERT_TRUE(WaitReceived(Registration(password, m_session.IRC().ServerName())));
        m_peer.ClearReceived();
    }

    void Start(const std::string& password = "pw")
    {
        Register(password);
        ASSERT_TRUE(WelcomeJoins());
    }

    // The server's welcome brings the join of the common channel, and nothing before it does.
    bool WelcomeJoins()
    {
        m_peer.ClearReceived();
        m_peer.Send(":srv 001 player7_1234 :Welcome\r\n");
        const bool joined = WaitReceived("JOIN #daubmate\r\n\r\n");
        m_peer.ClearReceived();
        return joined;
    }

    bool WaitReceived(const std::string& bytes)
    {
        SpinUntil([&] { return m_peer.Received().size() >= bytes.size(); });
        EXPECT_EQ(m_peer.Received(), bytes);
        return m_peer.Received() == bytes;
    }

    // A channel with the own nick and one other member, as after the join.
    void JoinWithMember()
    {
        m_peer.Send(":player7_1234!~u@h JOIN :#daubmate\r\n"
                    ":srv 353 player7_1234 = #daubmate :@player7_1234 kim_88\r\n"
                    ":srv 366 player7_1234 #daubmate :End of NAMES list\r\n");
        ASSERT_TRUE(SpinUntil([&] { return m_session.IRC().Users.FindNick("kim_88") >= 0 && m_rebuilds > 0; }));
        // The names reply has bare nicks: WHO asks for the members' user fields.
        ASSERT_TRUE(WaitReceived("MODE #daubmate \r\n\r\nWHO #daubmate\r\n\r\n"));
        m_peer.ClearReceived();
        m_rebuilds = 0;
    }

    ScriptedIrcPeer m_peer;
    bool m_shuttingDown = false;
    bool m_contactsShown = true;
    int m_rebuilds = 0;
    std::vector<int> m_waits;
    // How many users the registry held each time the contacts' marks were to be read again.
    std::vector<int> m_presenceReads;
    // What a fresh log-in hands out, and how often one was asked for.
    std::optional<ChatSession::ChatLogin> m_renewal;
    int m_renewals = 0;
    std::vector<std::string> m_undelivered;
    ChatSession m_session;
};

TEST_F(ChatSessionTest, WhoRepliesGiveTheMembersTheirAccountsThenTheViewIsRebuilt)
{
    Start();
    JoinWithMember();
    EXPECT_EQ(m_session.IRC().Users.Find("kim_88")->Address, "");
    m_peer.Send(":srv 352 player7_1234 #daubmate 88 kims.host srv kim_88 H :0 Real name\r\n"
                ":srv 352 player7_1234 #other 99 else.host srv kim_88 H :0 Real name\r\n"
                ":srv 352 player7_1234 #daubmate 5 gone.host srv nobody_5 H :0 Real name\r\n"
                ":srv 352 player7_1234 #daubmate short\r\n");
    ASSERT_TRUE(SpinUntil([&] { return m_session.IRC().Users.Find("kim_88")->Address != ""; }));
    EXPECT_EQ(m_session.IRC().Users.Find("kim_88")->Address, "88@kims.host") << "only the common channel's reply";
    EXPECT_EQ(m_session.IRC().Users.FindNick("nobody_5"), -1) << "who is no member is not added";
    EXPECT_EQ(m_rebuilds, 0);
    // The marks are read again whichever view is shown; only the contacts view is rebuilt.
    m_contactsShown = false;
    m_presenceReads.clear();
    m_peer.Send(":srv 315 player7_1234 #daubmate :End of WHO list\r\nPING :mark\r\n");
    ASSERT_TRUE(WaitReceived("PONG :mark\r\n\r\n"));
    EXPECT_EQ(m_presenceReads.size(), 1u);
    EXPECT_EQ(m_rebuilds, 0);
    m_contactsShown = true;
    m_peer.Send(":srv 315 player7_1234 #daubmate :End of WHO list\r\n");
    ASSERT_TRUE(SpinUntil([&] { return m_rebuilds == 1; }));
}

TEST_F(ChatSessionTest, StartChatRegistersTheNickAndJoinsTheChannelOnceWelcomed)
{
    Register("s3cret");
    EXPECT_EQ(ChatSession::ChatNick("player7", "1234"), "player7_1234");

    // Until the welcome the server may refuse commands; its 451 for one sent meanwhile (here the
    // keep-alive) is no reason to give up the session.
    m_session.KeepAlive();
    m_peer.Send(":srv NOTICE * :*** Looking up your hostname...\r\n"
                ":srv 451 * /ping :You have not registered\r\nPING :mark\r\n");
    ASSERT_TRUE(WaitReceived("/ping #daubmate\r\n\r\nPONG :mark\r\n\r\n"));
    EXPECT_EQ(m_session.IRC().Users.Count(), 1) << "the own nick stays";
    EXPECT_EQ(m_rebuilds, 0);

    ASSERT_TRUE(WelcomeJoins());
    EXPECT_EQ(m_session.ChatServerStatus(), "Connected");
    m_peer.Send(":srv 004 player7_1234 srv v1 i o\r\n:srv 375 player7_1234 :- MOTD\r\nPING :again\r\n");
    ASSERT_TRUE(WaitReceived("PONG :again\r\n\r\n")) << "one join per connection";
}

TEST_F(ChatSessionTest, StartChatFailuresAreSwallowed)
{
    struct Row
    {
        const char* name;
        std::string host;
        std::string port;
    };
    const Row rows[] = {
        {"nobody listening", "127.0.0.1", std::to_string(UnusedLoopbackPort())},
        {"port is no number", "127.0.0.1", "66x"},
        {"empty port", "127.0.0.1", ""},
        {"port out of range", "127.0.0.1", "70000"},
        {"unknown host", "no-such-host.invalid", "6667"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NO_THROW(m_session.StartChat(row.host, row.port, "", "player7", "1234"));
        EXPECT_EQ(m_session.ChatServerStatus(), "Disconnected");
    }
}

TEST_F(ChatSessionTest, EndOfNamesRebuildsOnlyTheShownContactsView)
{
    Start();
    struct Row
    {
        const char* name;
        bool contactsShown;
        bool shuttingDown;
        int rebuilds;
        std::string sent;
    };
    const Row rows[] = {
        {"contacts view shown", true, false, 1, "WHO #daubmate\r\n\r\n"},
        {"sites view shown", false, false, 0, "WHO #daubmate\r\n\r\n"},
        {"shutting down", true, true, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_contactsShown = row.contactsShown;
        m_shuttingDown = row.shuttingDown;
        m_rebuilds = 0;
        m_peer.Send(":srv 366 player7_1234 #daubmate :End of NAMES list\r\nPING :mark\r\n");
        ASSERT_TRUE(WaitReceived(row.sent + "PONG :mark\r\n\r\n"));
        m_peer.ClearReceived();
        EXPECT_EQ(m_rebuilds, row.rebuilds);
    }
}

// The server still holds the nick for a connection of ours that vanished: the attempt steps
// aside and registers again later, until the wait is used up; then it quits as it always did.
TEST_F(ChatSessionTest, NickStillHeldIsWaitedForThenGivenUp)
{
    m_session.NickRetryInterval = std::chrono::milliseconds(50);
    Register();
    m_peer.Send(":srv 433 * player7_1234 :Nickname already in use\r\n");
    ASSERT_TRUE(WaitReceived("QUIT :Bye\r\n\r\n"));
    ASSERT_TRUE(SpinUntil([&] { return m_peer.Accepted() == 2; }));
    ASSERT_TRUE(WaitReceived(Registration("pw")));
    m_peer.Send(":srv 433 * player7_1234 :Nickname already in use\r\n");
    ASSERT_TRUE(SpinUntil([&] { return m_peer.Accepted() == 3; }));
    ASSERT_TRUE(WaitReceived(Registration("pw")));
    EXPECT_TRUE(WelcomeJoins()) << "the nick is free at last";
    EXPECT_EQ(m_renewals, 0) << "a held nick is no refused token";

    m_session.NickWaitLimit = std::chrono::milliseconds(0);
    m_rebuilds = 0;
    m_session.ReconnectClick();
    ASSERT_TRUE(SpinUntil([&] { return m_peer.Accepted() == 4; }));
    ASSERT_TRUE(WaitReceived(Registration("pw", "srv")));
    m_peer.ClearReceived();
    m_rebuilds = 0;
    m_peer.Send(":srv 433 * player7_1234 :Nickname already in use\r\n");
    // The session quits; the connection, still registering, then tries the alternate nick.
    ASSERT_TRUE(WaitReceived("QUIT :Bye\r\n\r\nNICK OtherNick\r\n\r\n"));
    EXPECT_EQ(m_session.IRC().Users.Count(), 0);
    EXPECT_EQ(m_rebuilds, 1);
    m_peer.Hangup();
    ASSERT_TRUE(SpinUntil([&] { return m_session.ChatServerStatus() == "Disconnected"; }));
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(m_peer.Accepted(), 4);
    EXPECT_EQ(m_renewals, 0) << "the session quit itself: the close is no refusal";
}

// The server closes before its welcome (an expired chat token, say): one fresh log-in, one more
// try with what it hands out; a second refusal ends the attempt, and Reconnect begins a new one.
TEST_F(ChatSessionTest, RefusedRegistrationIsTriedOnceMoreWithAFreshLogIn)
{
    m_renewal = ChatSession::ChatLogin{"127.0.0.1", std::to_string(m_peer.Port()), "fresh"};
    Register("expired");
    const auto refuse = [&] {
        m_peer.Send("ERROR :Access denied: Bad password?\r\n");
        m_peer.Hangup();
    };
    refuse();
    ASSERT_TRUE(SpinUntil([&] { return m_peer.Accepted() == 2; }));
    ASSERT_TRUE(WaitReceived(Registration("fresh")));
    EXPECT_EQ(m_renewals, 1);
    refuse();
    ASSERT_TRUE(SpinUntil([&] { return m_session.ChatServerStatus() == "Disconnected"; }));
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(m_peer.Accepted(), 2);
    EXPECT_EQ(m_renewals, 1);

    m_renewal.reset();
    m_session.ReconnectClick();
    ASSERT_TRUE(SpinUntil([&] { return m_peer.Accepted() == 3; }));
    refuse();
    ASSERT_TRUE(SpinUntil([&] { return m_renewals == 2; }));
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(m_peer.Accepted(), 3) << "no log-in, no new try";
    EXPECT_EQ(m_session.ChatServerStatus(), "Disconnected");
}

TEST_F(ChatSessionTest, NotRegisteredQuitsAndOtherErrorsChangeNothing)
{
    Start();
    JoinWithMember();
    m_peer.Send(":srv 421 player7_1234 /ping :Unknown command\r\n:srv 401 player7_1234 x :No such nick\r\n"
                "PING :mark\r\n");
    ASSERT_TRUE(WaitReceived("PONG :mark\r\n\r\n"));
    EXPECT_EQ(m_session.IRC().Users.Count(), 2);
    EXPECT_EQ(m_rebuilds, 0);
    EXPECT_EQ(m_undelivered, std::vector<std::string>{"x"}) << "a message to x went nowhere";
    m_peer.ClearReceived();
    m_peer.Send(":srv 451 player7_1234 :You have not registered\r\n");
    ASSERT_TRUE(WaitReceived("QUIT :Bye\r\n\r\n"));
    EXPECT_EQ(m_session.IRC().Users.Count(), 0);
    EXPECT_EQ(m_rebuilds, 1);
}

TEST_F(ChatSessionTest, RefusedRegistrationDropsEveryoneEvenWhenTheQuitCannotBeSent)
{
    struct Row
    {
        const char* name;
        const char* line;
    };
    const Row rows[] = {
        {"nick in use", ":srv 433 * player7_1234 :Nickname already in use"},
        {"not registered after the welcome", ":srv 451 player7_1234 :You have not registered"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TIrcClient& irc = m_session.IRC();
        irc.Nick = "player7_1234";
        irc.ConnectToSink([](const std::string& bytes) {
            if (bytes.starts_with("QUIT"))
                throw IrcError("Socket Error # 32");
        });
        irc.DispatchLine(":srv 001 player7_1234 :Welcome");
        irc.DispatchLine(":player7_1234!~u@h JOIN :#daubmate");
        irc.DispatchLine(":srv 353 player7_1234 = #daubmate :@player7_1234 kim_88");
        ASSERT_GE(irc.Users.FindNick("kim_88"), 0);
        m_rebuilds = 0;
        irc.DispatchLine(row.line);
        EXPECT_EQ(irc.Users.Count(), 0);
        EXPECT_EQ(m_rebuilds, 1);
        irc.Disconnect(true);
    }
}

TEST_F(ChatSessionTest, KeepAliveIsSentVerbatimAndStopsAfterTheServerLeft)
{
    Start();
    JoinWithMember();
    m_session.KeepAlive();
    ASSERT_TRUE(WaitReceived("/ping #daubmate\r\n\r\n"));
    m_peer.Hangup();
    ASSERT_TRUE(SpinUntil([&] { return m_session.ChatServerStatus() == "Disconnected"; }));
    EXPECT_EQ(m_session.IRC().Users.Count(), 0);
    EXPECT_EQ(m_rebuilds, 1);
    m_session.KeepAlive();
    EXPECT_EQ(m_peer.Accepted(), 1) << "a closed chat is not reopened by the keep-alive";
}

// The close is noticed when it happens, not at the next send, and takes every contact off-line
// whichever view is shown; a session the server had welcomed is not reopened.
TEST_F(ChatSessionTest, ServerCloseIsNoticedAtOnceAndTakesEveryoneOffLine)
{
    for (const bool contactsShown : {true, false}) {
        SCOPED_TRACE(contactsShown ? "contacts view shown" : "sites view shown");
        m_contactsShown = true;
        Start();
        JoinWithMember();
        m_contactsShown = contactsShown;
        m_presenceReads.clear();
        m_peer.Hangup();
        ASSERT_TRUE(SpinUntil([&] { return !m_presenceReads.empty(); }));
        EXPECT_EQ(m_presenceReads, std::vector<int>{0}) << "read once, from an empty registry";
        EXPECT_EQ(m_rebuilds, contactsShown ? 1 : 0);
        EXPECT_EQ(m_renewals, 0);
    }
}

// A link that died without a close (suspend, a changed network) stays silent: the keep-alive's
// answer does not come within the idle deadline, and the link is taken for closed.
TEST_F(ChatSessionTest, SilentServerIsTakenForGoneAtTheAnswerDeadline)
{
    m_session.IRC().Net.idleTimeout = std::chrono::seconds(1);
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "silent");
        Start();
        JoinWithMember();
        m_presenceReads.clear();
        const int accepted = m_peer.Accepted();
        m_session.KeepAlive();
        if (answered)
            m_peer.Send(":srv 421 player7_1234 /ping :Unknown command\r\n");
        ASSERT_TRUE(WaitReceived("/ping #daubmate\r\n\r\n"));
        EXPECT_EQ(SpinUntil([&] { return !m_presenceReads.empty(); }, 2500), !answered);
        EXPECT_EQ(m_session.ChatServerStatus(), answered ? "Connected" : "Disconnected");
        EXPECT_EQ(m_session.IRC().Users.Count(), answered ? 2 : 0);
        EXPECT_EQ(m_peer.Accepted(), accepted) << "the chat is not reopened by itself";
        EXPECT_EQ(m_renewals, 0);
    }
}

TEST_F(ChatSessionTest, FailedKeepAliveWriteReconnects)
{
    struct Row
    {
        const char* name;
        // The prefix of the lines the broken link refuses.
        const char* refused;
        std::vector<int> waits;
    };
    const Row rows[] = {
        // The broken link still counts as open, so it is quit first.
        {"only the keep-alive is refused", "/ping", {1000}},
        // A dead link refuses the quit line as well; it must still be reopened.
        {"every line is refused", "", {}},
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int accepted = m_peer.Accepted();
        m_waits.clear();
        const std::string refused = row.refused;
        auto broken = std::make_shared<bool>(false);
        m_session.IRC().ConnectToSink([refused, broken](const std::string& bytes) {
            if (*broken && bytes.starts_with(refused))
                throw IrcError("Socket Error # 32");
        });
        *broken = true;
        m_peer.ClearReceived();
        m_session.KeepAlive();
        ASSERT_TRUE(SpinUntil([&] { return m_peer.Accepted() == accepted + 1; }));
        EXPECT_TRUE(WaitReceived(Registration("pw", "srv")));
        EXPECT_TRUE(WelcomeJoins());
        EXPECT_EQ(m_waits, row.waits);
        EXPECT_EQ(m_session.ChatServerStatus(), "Connected");
    }
}

TEST_F(ChatSessionTest, ReconnectQuitsWaitsAndStartsAgain)
{
    Start();
    JoinWithMember();
    m_session.ReconnectClick();
    EXPECT_EQ(m_waits, std::vector<int>{1000});
    ASSERT_TRUE(SpinUntil([&] { return m_peer.Accepted() == 2; }));
    EXPECT_TRUE(WaitReceived(Registration("pw", "srv")));
    EXPECT_TRUE(WelcomeJoins());
    EXPECT_EQ(m_session.IRC().Users.Count(), 1) << "only the own nick until the new names reply";
    EXPECT_GE(m_rebuilds, 1);
}

TEST_F(ChatSessionTest, ReconnectWhileClosedNeitherQuitsNorWaits)
{
    m_session.StartChat("127.0.0.1", std::to_string(UnusedLoopbackPort()), "pw", "player7", "1234");
    m_session.ReconnectClick();
    EXPECT_TRUE(m_waits.empty());
    EXPECT_EQ(m_session.IRC().Users.Count(), 0);
    EXPECT_EQ(m_rebuilds, 1);
    EXPECT_EQ(m_session.ChatServerStatus(), "Disconnected");
}

TEST_F(ChatSessionTest, QuitAtExitSaysByeAndIgnoresTheClose)
{
    Start();
    JoinWithMember();
    m_shuttingDown = true;
    m_session.QuitAtExit();
    ASSERT_TRUE(WaitReceived("QUIT :Bye\r\n\r\n"));
    m_peer.Hangup();
    ASSERT_TRUE(SpinUntil([&] { return m_session.ChatServerStatus() == "Disconnected"; }));
    EXPECT_EQ(m_rebuilds, 0);
    EXPECT_EQ(m_session.IRC().Users.Count(), 2) << "nothing is touched while closing";
    m_session.QuitAtExit();
    EXPECT_EQ(m_peer.Accepted(), 1);
}

} // namespace
