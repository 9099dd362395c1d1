// The dispatch of received lines without a socket: the client runs over a recording sink and
// the test feeds it lines, as the reader thread would.
#include "chat/TIrcClient.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>

namespace {

// Each test gets a client named "me_1", already connected to a sink that records every outgoing
// line, plus recorders for errors and disconnects.
class IrcDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_irc.Nick = "me_1";
        m_irc.OnError = [this](const TIrcUser* user, const std::string& numeric, const std::string& error) {
            // A null user prints as "-|". A server-prefixed line gives a user with an empty nick,
            // so its errors start with "|", as in "|401|me_1 kim_88 :No such nick".
            m_errors.push_back((user ? user->Nick + "|" : std::string("-|")) + numeric + "|" + error);
        };
        m_irc.OnDisconnected = [this] { ++m_disconnects; };
        // Dispatch needs an open connection: while the client is disconnected, no line is acted
        // on.
        Open();
    }

    void Open(TIrcClient* irc = nullptr)
    {
        (irc ? *irc : m_irc).ConnectToSink([this](const std::string& bytes) {
            m_bytes += bytes;
            // Every line goes out followed by an empty line.
            EXPECT_TRUE(bytes.ends_with("\r\n\r\n")) << bytes;
            // Dropping the four ending bytes leaves the bare protocol line that the tables compare
            // against.
            m_sent.push_back(bytes.substr(0, bytes.size() - 4));
        });
        // m_sent is cleared after connecting so it holds only what the test itself causes; m_bytes
        // is not cleared here.
        m_sent.clear();
    }

    std::map<std::string, int> Counts() const
    {
        std::map<std::string, int> counts;
        // Keyed by nick, so the comparison ignores registry order.
        for (int i = 0; i < m_irc.Users.Count(); ++i)
            counts[m_irc.Users.At(i).Nick] = m_irc.Users.At(i).RefCount;
        return counts;
    }

    // What the main window's presence handlers do: keep joiners, forget leavers.
    void InstallPresenceHandlers()
    {
        m_irc.OnJoin = [this](const TIrcUser& user, const TIrcChannel*) {
            m_irc.Users.Acquire(user.Nick, user.Address);
        };
        auto forget = [this](const TIrcUser& user) {
            const int index = m_irc.Users.FindNick(user.Nick);
            if (index >= 0)
                m_irc.Users.DeleteAt(index);
        };
        m_irc.OnPart = [forget](const TIrcUser& user, const TIrcChannel*) { forget(user); };
        m_irc.OnQuit = forget;
    }

    TIrcClient m_irc;
    std::string m_bytes;
    std::vector<std::string> m_sent;
    std::vector<std::string> m_errors;
    int m_disconnects = 0;
};

TEST_F(IrcDispatchTest, RegistryCountsFollowJoinsNamesPartsAndQuits)
{
    // Without these handlers, joins, parts and quits would leave the registry unchanged.
    InstallPresenceHandlers();
    std::vector<std::string> messages;
    m_irc.OnMessage = [&](const TIrcUser& user, const TIrcChannel* channel, const std::string& text) {
        messages.push_back(user.Nick + (channel ? " in " + channel->Name : std::string(" private")) + ": " + text);
    };
    using Counts_t = std::map<std::string, int>;
    struct Step
    {
        const char* name;
        const char* line;
        Counts_t counts;
    };
    // The count for me_1 goes like this: the own JOIN gives 1 and the first names reply adds the
    // channel's reference, making 2. In the second reply ME_1 is the same nick regardless of case,
    // so the count stays 2.
    const Step steps[] = {
        {"own join", ":me_1!~u@h JOIN :#daubmate", {{"me_1", 1}}},
        {"names reply counts each member once",
         ":srv 353 me_1 = #daubmate :@me_1 a_2 +b_3 @+c_4",
         {{"me_1", 2}, {"a_2", 1}, {"b_3", 1}, {"c_4", 1}}},
        {"repeated names are not counted again",
         ":srv 353 me_1 = #daubmate :ME_1 A_2 d_5",
         {{"me_1", 2}, {"a_2", 1}, {"b_3", 1}, {"c_4", 1}, {"d_5", 1}}},
        {"names of a channel not joined are ignored",
         ":srv 353 me_1 = #other :x_9",
         {{"me_1", 2}, {"a_2", 1}, {"b_3", 1}, {"c_4", 1}, {"d_5", 1}}},
        {"end of names",
         ":srv 366 me_1 #daubmate :End of NAMES list",
         {{"me_1", 2}, {"a_2", 1}, {"b_3", 1}, {"c_4", 1}, {"d_5", 1}}},
        {"another join is kept by the handler",
         ":e_6!~e@h JOIN :#daubmate",
         {{"me_1", 2}, {"a_2", 1}, {"b_3", 1}, {"c_4", 1}, {"d_5", 1}, {"e_6", 1}}},
        {"part deletes whatever the count",
         ":a_2!~a@h PART #daubmate :later",
         {{"me_1", 2}, {"b_3", 1}, {"c_4", 1}, {"d_5", 1}, {"e_6", 1}}},
        {"quit deletes", ":b_3!~b@h QUIT :gone", {{"me_1", 2}, {"c_4", 1}, {"d_5", 1}, {"e_6", 1}}},
        {"stranger's message leaves no entry",
         ":z_9!~z@h PRIVMSG me_1 :hi",
         {{"me_1", 2}, {"c_4", 1}, {"d_5", 1}, {"e_6", 1}}},
        {"channel message", ":c_4!~c@h PRIVMSG #DaubMate :all", {{"me_1", 2}, {"c_4", 1}, {"d_5", 1}, {"e_6", 1}}},
        {"another nick changes", ":d_5!~d@h NICK :f_7", {{"me_1", 2}, {"c_4", 1}, {"f_7", 1}, {"e_6", 1}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        m_irc.DispatchLine(step.line);
        EXPECT_EQ(Counts(), step.counts);
    }
    // Lines for #daubmate and #DaubMate land in the one joined channel; the names reply for #other
    // created none.
    ASSERT_EQ(m_irc.Channels().Count(), 1);
    std::map<std::string, bool> names; // nick -> operator
    // Operator flags come from the "@" in the names reply: me_1 and c_4 ("@+c_4") are operators,
    // e_6 joined later, and f_7 took over d_5's plain entry through the NICK line.
    for (const auto& member : m_irc.Channels().At(0)->Names())
        names[member.Nick] = member.Operator;
    EXPECT_EQ(names, (std::map<std::string, bool>{{"me_1", true}, {"c_4", true}, {"e_6", false}, {"f_7", false}}));
    // The stranger's private message arrives with no channel, and the channel is reported under
    // the name it was joined by, not as the sender spelled it.
    EXPECT_EQ(messages, (std::vector<std::string>{"z_9 private: hi", "c_4 in #daubmate: all"}));
    // The only line sent is the MODE query that followed the own join.
    EXPECT_EQ(m_sent, std::vector<std::string>{"MODE #daubmate "});
    // After the PART, a_2 cannot be found at all, not merely at count 0.
    EXPECT_EQ(m_irc.Users.Find("a_2"), nullptr);
}

TEST_F(IrcDispatchTest, FindsNicksWithoutRegardToCase)
{
    m_irc.Users.Acquire("Player7_1234", "p@h");
    // The registry already holds one entry when this test starts, so the new one is at index 1;
    // lookup matches it regardless of case.
    EXPECT_EQ(m_irc.Users.FindNick("pLAYER7_1234"), 1);
    const auto again = m_irc.Users.Acquire("PLAYER7_1234", "");
    // Acquiring a known nick returns the same entry with its count raised, here from 1 to 2.
    EXPECT_EQ(again->RefCount, 2);
    EXPECT_EQ(again->Address, "p@h") << "an empty address keeps the known one";
    m_irc.Users.Acquire("player7_1234", "q@h");
    // A non-empty address replaces the known one, even through a nick spelled differently.
    EXPECT_EQ(again->Address, "q@h");
    EXPECT_EQ(m_irc.Users.FindNick("nobody"), -1);
}

// While handlers run, dispatch holds its own reference to the sender. Whatever a handler does to
// the registry, the release after the line must touch only that reference.
TEST_F(IrcDispatchTest, HandlerThatEmptiesTheRegistryDoesNotDisturbTheFinalRelease)
{
    struct Row
    {
        const char* name;
        std::function<void(TIrcUsers&, const TIrcUser&)> handler;
        int expectedCount;
    };
    const Row rows[] = {
        {"delete the sender", [](TIrcUsers& users, const TIrcUser& user) { users.DeleteAt(users.FindNick(user.Nick)); },
         0},
        {"clear everything", [](TIrcUsers& users, const TIrcUser&) { users.Clear(); }, 0},
        {"clear, then acquire the same nick afresh",
         [](TIrcUsers& users, const TIrcUser& user) {
             users.Clear();
             users.Acquire(user.Nick, "");
         },
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_irc.OnMessage = [&](const TIrcUser& user, const TIrcChannel*, const std::string&) {
            row.handler(m_irc.Users, user);
        };
        m_irc.DispatchLine(":k_8!~k@h PRIVMSG me_1 :hello");
        const auto entry = m_irc.Users.Find("k_8");
        // The third row shows this: the fresh entry keeps count 1, so the final release did not
        // fall on it.
        EXPECT_EQ(entry ? entry->RefCount : 0, row.expectedCount);
        // Cleared between rows so each row starts without k_8.
        m_irc.Users.Clear();
    }
}

TEST_F(IrcDispatchTest, ServerLineEntryIsGoneAfterTheLine)
{
    int seen = 0;
    m_irc.OnRaw = [&](const TIrcUser& user, const std::string& command, const std::string& content, bool&) {
        ++seen;
        EXPECT_EQ(user.Nick, "");
        // With no "!" in the prefix, the nick is empty and the server name becomes the address.
        EXPECT_EQ(user.Address, "irc.example.net");
        EXPECT_EQ(command, "NOTICE");
        EXPECT_EQ(content, "* :*** Looking up your hostname");
        // During the line the sender has a registry entry, at index 1 here; after the line, none.
        EXPECT_EQ(m_irc.Users.FindNick(""), 1);
    };
    m_irc.DispatchLine(":irc.example.net NOTICE * :*** Looking up your hostname");
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(m_irc.Users.FindNick(""), -1);
}

TEST_F(IrcDispatchTest, ActsOnCommandsAsTheTableSays)
{
    // Used as the text of the CTCP VERSION reply.
    m_irc.Version = "Daubmate test";
    struct Row
    {
        const char* name;
        const char* line;
        std::vector<std::string> sent;
        int messages;
    };
    // CTCP queries are answered to the sender as NOTICE, framed in \x01. Command names, CTCP ones
    // included, match only in upper case, and ACTION gets neither a reply nor a message. In the
    // last row the CR inside the argument comes out as a space, so the reply stays one protocol
    // line.
    const Row rows[] = {
        {"ping is answered", "PING :irc.example.net", {"PONG :irc.example.net"}, 0},
        {"ping without parameter", "PING", {"PONG :"}, 0},
        {"plain private message", ":k_8!~k@h PRIVMSG me_1 :hi", {}, 1},
        {"ctcp version", ":k_8!~k@h PRIVMSG me_1 :\x01VERSION\x01", {"NOTICE k_8 :\x01VERSION Daubmate test\x01"}, 0},
        {"ctcp ping echoes the argument",
         ":k_8!~k@h PRIVMSG me_1 :\x01PING 1700000000 42\x01",
         {"NOTICE k_8 :\x01PING 1700000000 42\x01"},
         0},
        {"ctcp clientinfo",
         ":k_8!~k@h PRIVMSG me_1 :\x01"
         "CLIENTINFO\x01",
         {"NOTICE k_8 :\x01"
          "CLIENTINFO ACTION PING FINGER USERINFO VERSION CLIENTINFO TIME\x01"},
         0},
        {"ctcp finger is empty",
         ":k_8!~k@h PRIVMSG me_1 :\x01"
         "FINGER\x01",
         {"NOTICE k_8 :\x01"
          "FINGER \x01"},
         0},
        {"ctcp userinfo is empty", ":k_8!~k@h PRIVMSG me_1 :\x01USERINFO\x01", {"NOTICE k_8 :\x01USERINFO \x01"}, 0},
        {"ctcp action is no message",
         ":k_8!~k@h PRIVMSG #daubmate :\x01"
         "ACTION waves\x01",
         {},
         0},
        {"unknown ctcp is silent", ":k_8!~k@h PRIVMSG me_1 :\x01XYZZY\x01", {}, 0},
        {"lower-case ctcp command is unknown", ":k_8!~k@h PRIVMSG me_1 :\x01version\x01", {}, 0},
        {"notice has no effect", ":k_8!~k@h NOTICE me_1 :psst", {}, 0},
        {"ctcp reply notice is dropped", ":k_8!~k@h NOTICE me_1 :\x01VERSION x\x01", {}, 0},
        {"lower-case command has no effect", ":k_8!~k@h privmsg me_1 :hi", {}, 0},
        {"kick has no effect", ":k_8!~k@h KICK #daubmate me_1 :out", {}, 0},
        {"unknown command has no effect", ":k_8!~k@h FROB x", {}, 0},
        {"ctcp reply cannot smuggle a second command",
         ":k_8!~k@h PRIVMSG me_1 :\x01PING a\rQUIT :x\x01",
         {"NOTICE k_8 :\x01PING a QUIT :x\x01"},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int messages = 0;
        m_irc.OnMessage = [&](const TIrcUser&, const TIrcChannel*, const std::string&) { ++messages; };
        // Cleared per row so each row sees only its own replies.
        m_sent.clear();
        m_irc.DispatchLine(row.line);
        EXPECT_EQ(m_sent, row.sent);
        EXPECT_EQ(messages, row.messages);
    }
}

TEST_F(IrcDispatchTest, CtcpTimeRepliesWithLocalTime)
{
    m_irc.DispatchLine(":k_8!~k@h PRIVMSG me_1 :\x01TIME\x01");
    ASSERT_EQ(m_sent.size(), 1u);
    // The time text varies, so only its frame and at least one digit are checked.
    EXPECT_TRUE(std::regex_match(m_sent[0], std::regex("NOTICE k_8 :\x01TIME Local time is .*[0-9].*\x01")))
        << m_sent[0];
}

TEST_F(IrcDispatchTest, RawHandlerCanSuppressALine)
{
    int messages = 0;
    m_irc.OnMessage = [&](const TIrcUser&, const TIrcChannel*, const std::string&) { ++messages; };
    m_irc.OnRaw = [](const TIrcUser&, const std::string& command, const std::string&, bool& suppress) {
        // Suppressing PRIVMSG stops both OnMessage and the sender's entry; PING is let through and
        // still answered.
        suppress = command == "PRIVMSG";
    };
    m_irc.DispatchLine(":k_8!~k@h PRIVMSG me_1 :hi");
    m_irc.DispatchLine("PING :x");
    EXPECT_EQ(messages, 0);
    EXPECT_EQ(m_sent, std::vector<std::string>{"PONG :x"});
    EXPECT_EQ(m_irc.Users.FindNick("k_8"), -1);
}

TEST_F(IrcDispatchTest, WelcomeAndMotdCompleteRegistration)
{
    int connected = 0;
    m_irc.OnConnected = [&] { ++connected; };
    EXPECT_EQ(m_irc.GetState(), TIrcClient::State::LoggingOn);
    // 375 alone is enough to leave LoggingOn; ServerName stays empty until 004.
    m_irc.DispatchLine(":irc.example.net 375 me_1 :- Message of the day");
    EXPECT_EQ(m_irc.GetState(), TIrcClient::State::Connected);
    EXPECT_EQ(m_irc.ServerName(), "");
    m_irc.DispatchLine(":irc.example.net 001 me_1 :Welcome");
    m_irc.DispatchLine(":irc.example.net 004 me_1 irc.example.net x y z");
    // Taken from the parameter after the nick in the 004 line.
    EXPECT_EQ(m_irc.ServerName(), "irc.example.net");
    // Across the three lines, OnConnected fires once.
    EXPECT_EQ(connected, 1);
}

TEST_F(IrcDispatchTest, ErrorNumericsReachOnErrorAndOthersDoNot)
{
    for (const char* line :
         {":srv 400 me_1 :x", ":srv 401 me_1 kim_88 :No such nick", ":srv 421 me_1 /ping :Unknown command",
          ":srv 502 me_1 :Cant change mode", ":srv 503 me_1 :x", ":srv 0421 me_1 :x"})
        m_irc.DispatchLine(line);
    // 400 and 503 are not reported, while the four-digit 0421 is. Nothing is sent, and
    // registration does not advance.
    EXPECT_EQ(m_errors, (std::vector<std::string>{"|401|me_1 kim_88 :No such nick", "|421|me_1 /ping :Unknown command",
                                                  "|502|me_1 :Cant change mode", "|0421|me_1 :x"}));
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_irc.GetState(), TIrcClient::State::LoggingOn);
}

TEST_F(IrcDispatchTest, NickInUseSwitchesToAltNickOnceThenGivesUp)
{
    // Before registration, the first 433 switches to the alternate nick and sends NICK.
    m_irc.DispatchLine(":srv 433 * me_1 :Nickname already in use");
    EXPECT_EQ(m_sent, std::vector<std::string>{"NICK OtherNick"});
    EXPECT_EQ(m_irc.CurrentNick(), "OtherNick");
    EXPECT_EQ(m_disconnects, 0);
    // A second 433 sends nothing more: the client disconnects, gives back its own registry entry,
    // and ignores later lines.
    m_irc.DispatchLine(":srv 433 * OtherNick :Nickname already in use");
    EXPECT_EQ(m_sent, std::vector<std::string>{"NICK OtherNick"});
    EXPECT_EQ(m_disconnects, 1);
    EXPECT_EQ(m_irc.GetState(), TIrcClient::State::Disconnected);
    EXPECT_FALSE(m_irc.Connected());
    EXPECT_EQ(m_irc.Users.Count(), 0) << "the own entry is given back";
    m_irc.DispatchLine(":k_8!~k@h PRIVMSG me_1 :late");
    EXPECT_EQ(m_irc.Users.Count(), 0) << "nothing is dispatched while disconnected";
}

TEST_F(IrcDispatchTest, NickErrorsAfterRegistrationOnlyReport)
{
    m_irc.DispatchLine(":srv 001 me_1 :Welcome");
    // After 001, a 433 only reaches OnError; no NICK is sent and the nick stays the same.
    m_irc.DispatchLine(":srv 433 me_1 taken :Nickname already in use");
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_irc.CurrentNick(), "me_1");
    EXPECT_EQ(m_errors.size(), 1u);
}

TEST_F(IrcDispatchTest, HandlerThatReconnectsStopsTheRestOfTheLine)
{
    // The handler reconnects during the 433, before the alternate nick is taken; the rest of that
    // line must then be dropped.
    m_irc.OnError = [this](const TIrcUser*, const std::string&, const std::string&) { Open(); };
    m_irc.DispatchLine(":srv 433 * me_1 :Nickname already in use");
    EXPECT_TRUE(m_sent.empty()) << "the old connection's alternate nick must not reach the new one";
    EXPECT_EQ(m_irc.CurrentNick(), "me_1");
    EXPECT_EQ(m_irc.GetState(), TIrcClient::State::LoggingOn);
}

TEST_F(IrcDispatchTest, PartAndQuitKeepTheReasonGiven)
{
    struct Row
    {
        const char* name;
        const char* line;
        const char* reason;
    };
    const Row rows[] = {
        {"part with reason", ":k_8!~k@h PART #daubmate :see you later", "see you later"},
        {"part without reason", ":k_8!~k@h PART #daubmate", ""},
        {"part with a one-word reason", ":k_8!~k@h PART #daubmate bye", "bye"},
        {"quit with reason", ":k_8!~k@h QUIT :Ping timeout", "Ping timeout"},
        {"quit without reason", ":k_8!~k@h QUIT", ""},
    };
    std::string seen;
    m_irc.OnPart = [&](const TIrcUser& user, const TIrcChannel*) { seen = user.Reason; };
    m_irc.OnQuit = [&](const TIrcUser& user) { seen = user.Reason; };
    // Joining first makes #daubmate one of our channels, so its PART lines are dispatched.
    m_irc.DispatchLine(":me_1!~u@h JOIN #daubmate");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset so that a row whose handler never runs fails with "(none)" instead of passing on
        // the previous reason.
        seen = "(none)";
        m_irc.DispatchLine(row.line);
        // The reason is the trailing parameter or a single middle word such as "bye", and empty
        // when absent.
        EXPECT_EQ(seen, row.reason);
    }
}

TEST_F(IrcDispatchTest, OwnNickAndPartChangeOnlyOwnState)
{
    m_irc.DispatchLine(":me_1!~u@h JOIN #daubmate");
    // The prefix "Me_1" matches the own nick regardless of case, so this renames us to me_2.
    m_irc.DispatchLine(":Me_1!~u@h NICK :me_2");
    EXPECT_EQ(m_irc.CurrentNick(), "me_2");
    m_irc.DispatchLine(":me_2!~u@h PART #daubmate");
    // Parting removes the channel from Channels.
    EXPECT_EQ(m_irc.Channels().Count(), 0);
    int messages = 0;
    m_irc.OnMessage = [&](const TIrcUser&, const TIrcChannel* channel, const std::string&) {
        ++messages;
        EXPECT_EQ(channel, nullptr) << "a parted channel is no channel of ours";
    };
    m_irc.DispatchLine(":k_8!~k@h PRIVMSG #daubmate :x");
    EXPECT_EQ(messages, 1);
}

TEST_F(IrcDispatchTest, SendingWhileClosedReportsAndWritesNothing)
{
    m_irc.Disconnect(true);
    // The recorders are cleared after Disconnect so only the sends below are checked.
    m_errors.clear();
    m_sent.clear();
    EXPECT_NO_THROW(m_irc.SendLine("/ping #daubmate"));
    EXPECT_NO_THROW(m_irc.SendPrivMsg("kim_88", "hi"));
    EXPECT_TRUE(m_sent.empty());
    // Each send while closed reports "Not connected to server." with no user and no numeric.
    EXPECT_EQ(m_errors, (std::vector<std::string>{"-||Not connected to server.", "-||Not connected to server."}));
    m_irc.ChangeNick("new_9");
    // ChangeNick while closed only stores the nick.
    EXPECT_EQ(m_irc.Nick, "new_9");
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(IrcDispatchTest, OutgoingLinesAreSentVerbatimWithTheDoubledEnding)
{
    m_bytes.clear();
    // SendLine writes the text as given: "/ping" is not turned into a protocol command.
    m_irc.SendLine("/ping #daubmate");
    m_irc.JoinChannel("#daubmate", "");
    // A key follows the channel; with an empty key only the channel is sent.
    m_irc.JoinChannel("#locked", "key");
    m_irc.SendQuit("Bye");
    m_irc.ChangeNick("me_2");
    EXPECT_EQ(m_bytes, "/ping #daubmate\r\n\r\nJOIN #daubmate\r\n\r\nJOIN #locked key\r\n\r\nQUIT :Bye\r\n\r\n"
                       "NICK me_2\r\n\r\n");
}

TEST_F(IrcDispatchTest, LongOrMultiLineMessagesStayOneProtocolLineEach)
{
    // 1002 bytes of text go out, with the CR LF turned into two spaces. Each line spends 16 bytes
    // on "PRIVMSG kim_88 :", so at most 384 text bytes fit under 400, and three lines are needed.
    const std::string text = std::string(500, 'a') + "\r\n" + std::string(500, 'b');
    m_irc.SendPrivMsg("kim_88", text);
    ASSERT_EQ(m_sent.size(), 3u);
    std::string joined;
    for (const std::string& line : m_sent) {
        EXPECT_LE(line.size(), 400u);
        ASSERT_TRUE(line.starts_with("PRIVMSG kim_88 :"));
        joined += line.substr(16);
    }
    EXPECT_EQ(joined, std::string(500, 'a') + "  " + std::string(500, 'b'));
}

} // namespace
