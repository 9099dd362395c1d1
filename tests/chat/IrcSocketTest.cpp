// The client over a real socket against a scripted peer that checks every byte sent, and the
// reader thread's hand-off to the GUI thread.
#include "chat/IrcError.h"
#include "chat/ScriptedIrcPeer.h"
#include "chat/TIrcClient.h"
#include "platform/BlockingWait.h"
#include "service/HttpTransport.h"
#include "support/RawTcpServer.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test gets its own scripted peer, and the client points at that peer's port. m_disconnects
// counts every OnDisconnected call so that tests can check a close is reported exactly once.
class IrcSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_irc.Nick = "me_1";
        m_irc.Host = "127.0.0.1";
        m_irc.Port = m_peer.Port();
        m_irc.OnDisconnected = [this] { ++m_disconnects; };
    }

    std::string Registration(const std::string& password) const
    {
        const std::string local = TIrcClient::LocalAddress();
        // The client ends each line with "\r\n\r\n", and PASS is sent only when a password is set.
        // For "pw" the bytes begin "PASS pw\r\n\r\nNICK me_1\r\n\r\n". The local address appears
        // twice in USER.
        return (password.empty() ? "" : "PASS " + password + "\r\n\r\n") + "NICK me_1\r\n\r\nUSER username " + local +
               " " + local + " :Real name\r\n\r\n";
    }

    // Waits until the peer has received exactly `bytes` (more or different bytes fail at once).
    void ExpectReceived(const std::string& bytes)
    {
        // The wait ends at the expected length; any extra or different bytes then fail the
        // whole-string comparison.
        SpinUntil([&] { return m_peer.Received().size() >= bytes.size(); });
        EXPECT_EQ(m_peer.Received(), bytes);
    }

    ScriptedIrcPeer m_peer;
    TIrcClient m_irc;
    int m_disconnects = 0;
};

TEST_F(IrcSocketTest, RegistersWithAndWithoutPassword)
{
    int connections = 0;
    // The same client and peer are used for both rounds, so the second round also checks that
    // Connect works again after Disconnect.
    for (const std::string password : {"s3cret-Pw", ""}) {
        SCOPED_TRACE(password.empty() ? "without password" : "with password");
        m_irc.Password = password;
        m_irc.Connect();
        EXPECT_EQ(m_irc.GetState(), TIrcClient::State::LoggingOn);
        // Until the peer takes up the new connection it still shows the old one's bytes.
        ASSERT_TRUE(SpinUntil([&] { return m_peer.Accepted() == connections + 1; }));
        ++connections;
        ExpectReceived(Registration(password));
        m_irc.Disconnect(true);
        // This waits for the close, so the next round's accepted count and received bytes come
        // from a fresh connection.
        ASSERT_TRUE(SpinUntil([&] { return m_peer.ClientClosed(); }));
    }
    EXPECT_EQ(m_disconnects, 2);
}

TEST_F(IrcSocketTest, AnswersPingsAndCtcpAndSendsTheKeepAliveVerbatim)
{
    m_irc.Version = "Daubmate 1.0";
    m_irc.Connect();
    ExpectReceived(Registration(""));
    m_peer.ClearReceived();
    // All three lines arrive in one write. The 001 welcome moves the client to Connected, while
    // PING and the CTCP VERSION each require a reply.
    m_peer.Send(":srv 001 me_1 :Welcome\r\nPING :srv-token\r\n:kim_88!~k@h PRIVMSG me_1 :\x01VERSION\x01\r\n");
    ExpectReceived("PONG :srv-token\r\n\r\nNOTICE kim_88 :\x01VERSION Daubmate 1.0\x01\r\n\r\n");
    EXPECT_EQ(m_irc.GetState(), TIrcClient::State::Connected);
    m_peer.ClearReceived();
    // A line starting with "/" is sent exactly as written, not interpreted as a client command.
    m_irc.SendLine("/ping #daubmate");
    ExpectReceived("/ping #daubmate\r\n\r\n");
}

TEST_F(IrcSocketTest, SecondNickRefusalForcesDisconnectFromInsideTheLine)
{
    std::vector<std::string> errors;
    m_irc.OnError = [&](const TIrcUser*, const std::string& numeric, const std::string&) { errors.push_back(numeric); };
    m_irc.Connect();
    ExpectReceived(Registration(""));
    m_peer.ClearReceived();
    m_peer.Send(":srv 433 * me_1 :Nickname already in use\r\n");
    // After the first 433 refusal the client retries once with the nick OtherNick.
    ExpectReceived("NICK OtherNick\r\n\r\n");
    m_peer.Send(":srv 433 * OtherNick :Nickname already in use\r\n");
    ASSERT_TRUE(SpinUntil([&] { return m_disconnects == 1; }));
    EXPECT_EQ(m_irc.GetState(), TIrcClient::State::Disconnected);
    EXPECT_TRUE(SpinUntil([&] { return m_peer.ClientClosed(); }));
    EXPECT_EQ(errors, (std::vector<std::string>{"433", "433"}));
    // Apart from the retried NICK, nothing is sent before the client closes the connection.
    EXPECT_EQ(m_peer.Received(), "NICK OtherNick\r\n\r\n");
}

// The close is reported when the reader meets it, after the lines before it, without waiting for
// a send or a check; and only once.
TEST_F(IrcSocketTest, ServerHangupIsNoticedAtOnceAndOnlyOnce)
{
    std::vector<std::string> seen;
    m_irc.OnRaw = [&](const TIrcUser&, const std::string& command, const std::string&, bool&) {
        seen.push_back(command);
    };
    m_irc.OnDisconnected = [&] {
        ++m_disconnects;
        seen.push_back("closed");
    };
    m_irc.Connect();
    ExpectReceived(Registration(""));
    // The ERROR line precedes the hangup, so the test also checks that lines already read are
    // delivered before the close is reported.
    m_peer.Send("ERROR :Closing link\r\n");
    m_peer.Hangup();
    ASSERT_TRUE(SpinUntil([&] { return m_disconnects == 1; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"ERROR", "closed"}));
    EXPECT_FALSE(m_irc.Connected());
    std::vector<std::string> errors;
    // After the close, SendLine reports "Not connected to server." through OnError instead of
    // throwing, and it does not report a second disconnect.
    m_irc.OnError = [&](const TIrcUser*, const std::string&, const std::string& error) { errors.push_back(error); };
    EXPECT_NO_THROW(m_irc.SendLine("/ping #daubmate"));
    EXPECT_EQ(errors, std::vector<std::string>{"Not connected to server."});
    EXPECT_EQ(m_disconnects, 1);
}

TEST_F(IrcSocketTest, LinesWaitWhileAServiceCallWaits)
{
    std::vector<std::string> log;
    bool inCall = false;
    m_irc.OnMessage = [&](const TIrcUser&, const TIrcChannel*, const std::string& text) {
        log.push_back(text + (inCall ? " inside the call" : ""));
    };
    m_irc.Connect();
    ExpectReceived(Registration(""));
    BlockingWait::SetPump(BlockingWait::PaintWindows);
    // This HTTP server never answers a request. Once a request's header end arrives, it makes the
    // IRC peer send two messages while the call is still waiting.
    RawTcpServer stalling([&](const std::string& received, const RawTcpServer::Connection&) {
        // Clearing Received makes the condition false afterwards, so the messages are sent only
        // once even if more request bytes arrive.
        if (received.find("\r\n\r\n") != std::string::npos && !m_peer.Received().empty()) {
            m_peer.ClearReceived();
            m_peer.Send(":a_1!~a@h PRIVMSG me_1 :first\r\n:b_2!~b@h PRIVMSG me_1 :second\r\n");
        }
        return false;
    });
    HttpCallLimits limits;
    // The 400 ms idle timeout ends the stalled call, which then returns the error text checked
    // below.
    limits.net.idleTimeout = std::chrono::milliseconds(400);
    // inCall marks any message delivered during the blocking call; the expected log must contain
    // no "inside the call".
    inCall = true;
    EXPECT_EQ(HttpGetText(stalling.Url("/sys/dmt_alert.jsp"), limits), "!ERROR! - ");
    inCall = false;
    BlockingWait::SetPump({});
    ASSERT_TRUE(SpinUntil([&] { return log.size() == 2; })) << ::testing::PrintToString(log);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST_F(IrcSocketTest, UnreachableServerFailsConnect)
{
    // Nothing listens on this port, so Connect fails.
    m_irc.Port = UnusedLoopbackPort();
    EXPECT_THROW(m_irc.Connect(), IrcError);
    EXPECT_EQ(m_irc.GetState(), TIrcClient::State::Disconnected);
    EXPECT_FALSE(m_irc.Connected());
    // A failed connect throws, but it never reports a disconnect.
    EXPECT_EQ(m_disconnects, 0);
}

TEST_F(IrcSocketTest, ModalHandlerLetsLaterLinesThroughInOrder)
{
    std::vector<std::string> log;
    m_irc.OnMessage = [&](const TIrcUser& user, const TIrcChannel*, const std::string& text) {
        log.push_back("begin " + text);
        if (text == "first") {
            // What a modal question does: run the event loop until the user answers.
            QEventLoop modal;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                // Three entries mean "begin first", "begin second" and "end second" are logged, so
                // the nested loop has delivered the second line.
                if (log.size() >= 3)
                    modal.quit();
            });
            poll.start(5);
            // The 10 s cap keeps the test from hanging if the second line never arrives.
            QTimer::singleShot(10000, &modal, &QEventLoop::quit);
            modal.exec();
        }
        log.push_back("end " + text + " from " + user.Nick);
    };
    m_irc.Connect();
    ExpectReceived(Registration(""));
    m_peer.Send(":a_1!~a@h PRIVMSG me_1 :first\r\n:b_2!~b@h PRIVMSG me_1 :second\r\n");
    ASSERT_TRUE(SpinUntil([&] { return log.size() == 4; })) << ::testing::PrintToString(log);
    EXPECT_EQ(log,
              (std::vector<std::string>{"begin first", "begin second", "end second from b_2", "end first from a_1"}));
    EXPECT_EQ(m_irc.Users.Count(), 1) << "both senders are released, only the own entry stays";
}

TEST_F(IrcSocketTest, HandlerThatReconnectsDropsTheOldConnectionsLines)
{
    ScriptedIrcPeer second;
    std::vector<std::string> texts;
    m_irc.OnMessage = [&](const TIrcUser&, const TIrcChannel*, const std::string& text) {
        texts.push_back(text);
        if (text == "reconnect") {
            m_irc.Port = second.Port();
            m_irc.Connect();
        }
    };
    m_irc.Connect();
    ExpectReceived(Registration(""));
    // The "stale" line arrives on the old connection after "reconnect" and must not reach the
    // handler once it has reconnected.
    m_peer.Send(":a_1!~a@h PRIVMSG me_1 :reconnect\r\n:a_1!~a@h PRIVMSG me_1 :stale\r\n");
    ASSERT_TRUE(SpinUntil([&] { return second.Received() == Registration(""); }));
    EXPECT_TRUE(SpinUntil([&] { return m_peer.ClientClosed(); }));
    second.Send(":b_2!~b@h PRIVMSG me_1 :fresh\r\n");
    ASSERT_TRUE(SpinUntil([&] { return texts.size() >= 2; }));
    EXPECT_EQ(texts, (std::vector<std::string>{"reconnect", "fresh"}));
    // The one disconnect comes from switching away from the first peer.
    EXPECT_EQ(m_disconnects, 1);
}

TEST(IrcReaderTest, StoppingNeverWaitsForTheGuiThread)
{
    // Lines arrive while the GUI thread serves no events, so the reader sits waiting for its
    // hand-off to be taken; disconnecting and destroying the client must not wait for that.
    struct Row
    {
        const char* name;
        bool disconnectFirst;
    };
    // Each row runs the same scenario in a fresh peer and client, either destroying the client
    // directly or disconnecting it first.
    for (const Row row : {Row{"destroy while connected", false}, Row{"disconnect, then destroy", true}}) {
        SCOPED_TRACE(row.name);
        ScriptedIrcPeer peer;
        auto irc = std::make_unique<TIrcClient>();
        irc->Nick = "me_1";
        irc->Host = "127.0.0.1";
        irc->Port = peer.Port();
        int messages = 0;
        irc->OnMessage = [&](const TIrcUser&, const TIrcChannel*, const std::string&) { ++messages; };
        irc->Connect();
        ASSERT_TRUE(SpinUntil([&] { return peer.Received().find("USER") != std::string::npos; }));
        std::string burst;
        // Fifty lines ensure that many are still queued when the client is destroyed.
        for (int i = 0; i < 50; ++i)
            burst += ":a_1!~a@h PRIVMSG me_1 :line " + std::to_string(i) + "\r\n";
        peer.Send(burst);
        // At least one delivery proves the hand-off works before the client is stopped.
        ASSERT_TRUE(SpinUntil([&] { return messages > 0; }, 10000));
        if (row.disconnectFirst)
            irc->Disconnect(true);
        irc.reset();
        // Lines still queued for the destroyed client are dropped, not delivered.
        const int seen = messages;
        // The predicate is never true, so this simply waits 50 ms, during which any stray delivery
        // would change messages.
        SpinUntil([] { return false; }, 50);
        EXPECT_EQ(messages, seen);
    }
}

} // namespace
