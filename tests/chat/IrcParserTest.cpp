// The received-line parser, the stream splitter and CTCP framing, as tables.
#include "chat/IrcCtcp.h"
#include "chat/IrcLine.h"
#include "chat/IrcLineSplitter.h"

#include <gtest/gtest.h>

namespace {

// One table row: the text to parse and each field ParseIrcLine should give back.
struct ParseRow
{
    const char* name;
    const char* text;
    const char* nick;
    const char* address;
    const char* command;
    const char* content;
    std::vector<std::string> params;
};

TEST(IrcLineTest, ParsesPrefixCommandAndParameters)
{
    // Content is everything after the command, exactly as written. Params splits it at runs of
    // blanks, and a ":"-led trailing parameter is taken whole, inner colons and blanks included.
    const ParseRow rows[] = {
        {"user prefix with trailing text",
         ":kim_88!~kim@10.0.0.2 PRIVMSG player7_1234 :hello there",
         "kim_88",
         "~kim@10.0.0.2",
         "PRIVMSG",
         "player7_1234 :hello there",
         {"player7_1234", "hello there"}},
        {"server prefix without bang",
         ":irc.example.net 001 me :Welcome home",
         "",
         "irc.example.net",
         "001",
         "me :Welcome home",
         {"me", "Welcome home"}},
        {"no prefix", "PING :irc.example.net", "", "", "PING", ":irc.example.net", {"irc.example.net"}},
        {"names reply",
         ":srv 353 me = #daubmate :@a_1 +b_2 c_3",
         "",
         "srv",
         "353",
         "me = #daubmate :@a_1 +b_2 c_3",
         {"me", "=", "#daubmate", "@a_1 +b_2 c_3"}},
        {"empty trailing parameter", ":n!u@h PRIVMSG #c :", "n", "u@h", "PRIVMSG", "#c :", {"#c", ""}},
        {"colon inside a middle parameter",
         ":n!u@h MODE #c +k a:b",
         "n",
         "u@h",
         "MODE",
         "#c +k a:b",
         {"#c", "+k", "a:b"}},
        {"trailing keeps inner colons and blanks",
         ":n!u@h PRIVMSG x :a : b  c",
         "n",
         "u@h",
         "PRIVMSG",
         "x :a : b  c",
         {"x", "a : b  c"}},
        {"repeated blanks between parameters", ":n!u@h JOIN   #c   key", "n", "u@h", "JOIN", "#c   key", {"#c", "key"}},
        {"empty nick before bang", ":!u@h QUIT :x", "", "u@h", "QUIT", ":x", {"x"}},
        {"second bang stays in the address", ":a!b!c NICK d", "a", "b!c", "NICK", "d", {"d"}},
        {"prefix only", ":lonely", "", "lonely", "", "", {}},
        {"command only", "QUIT", "", "", "QUIT", "", {}},
        {"empty line", "", "", "", "", "", {}},
        {"lone colon", ":", "", "", "", "", {}},
    };
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(row.name);
        const IrcLine line = ParseIrcLine(row.text);
        // A prefix without "!" is all address; only the first "!" separates the nick from the
        // address.
        EXPECT_EQ(line.Nick, row.nick);
        EXPECT_EQ(line.Address, row.address);
        EXPECT_EQ(line.Command, row.command);
        EXPECT_EQ(line.Content, row.content);
        EXPECT_EQ(line.Params, row.params);
    }
}

TEST(IrcLineTest, ComparesNicksWithoutCase)
{
    // Nick comparison folds ASCII case and requires equal length.
    EXPECT_TRUE(IrcEqual("Player7_1234", "pLAYER7_1234"));
    EXPECT_FALSE(IrcEqual("player7_1234", "player7_12345"));
    EXPECT_FALSE(IrcEqual("a", "b"));
    // Only ASCII letters fold: Windows-1252 letters beyond are distinct bytes on the wire.
    EXPECT_FALSE(IrcEqual("\xC9", "\xE9"));
}

TEST(IrcLineSplitterTest, SplitsAtLineFeedAndDropsOneCarriageReturn)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    // A line ends at LF, and at most one CR just before it is dropped; a CR anywhere else is data.
    const Row rows[] = {
        {"crlf lines", {"A\r\nB\r\n"}, {"A", "B"}},
        {"bare lf", {"A\nB\n"}, {"A", "B"}},
        {"line split across reads", {"PRIV", "MSG x :y\r", "\n"}, {"PRIVMSG x :y"}},
        {"cr inside a line stays", {"a\rb\r\n"}, {"a\rb"}},
        {"only one cr is dropped", {"a\r\r\n"}, {"a\r"}},
        {"empty lines are lines", {"\r\n\n"}, {"", ""}},
        {"unfinished tail waits", {"A\r\nB"}, {"A"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IrcLineSplitter splitter;
        std::vector<std::string> lines;
        for (const std::string& chunk : row.chunks) {
            // Feed returns only complete lines and keeps the unfinished rest for the next chunk,
            // so a line can span several reads.
            for (std::string& line : splitter.Feed(chunk))
                lines.push_back(std::move(line));
        }
        EXPECT_EQ(lines, row.lines);
    }
}

TEST(IrcLineSplitterTest, DiscardsAnOverlongLineAndRecoversAtItsEnd)
{
    IrcLineSplitter splitter;
    // Ten bytes over the limit, fed in two chunks, neither of which yields a line.
    const std::string huge(IrcLineSplitter::MaxLineLength + 10, 'x');
    EXPECT_TRUE(splitter.Feed(huge.substr(0, 9000)).empty());
    EXPECT_TRUE(splitter.Feed(huge.substr(9000)).empty());
    // "tail" ends the overlong line and is discarded with it; splitting resumes with the next
    // line.
    EXPECT_EQ(splitter.Feed("tail\r\nPING :x\r\n"), std::vector<std::string>{"PING :x"});
}

TEST(IrcCtcpTest, ReadsCommandAndArgument)
{
    struct Row
    {
        const char* name;
        std::string text;
        bool isQuery;
        const char* command;
        const char* argument;
    };
    // A query is text whose first byte is \x01. The command runs to the first blank, and the
    // argument runs to the closing \x01 or the end; text after the closing byte is ignored.
    const Row rows[] = {
        {"plain text", "hello", false, "", ""},
        {"empty text", "", false, "", ""},
        {"framed without argument", "\x01VERSION\x01", true, "VERSION", ""},
        {"framed with argument", "\x01PING 12345 678\x01", true, "PING", "12345 678"},
        {"unclosed frame", "\x01TIME", true, "TIME", ""},
        {"unclosed with argument", "\x01PING abc", true, "PING", "abc"},
        {"text after the closing byte ignored", "\x01PING a\x01 tail", true, "PING", "a"},
        {"empty frame", "\x01\x01", true, "", ""},
        {"byte inside text is no query", "hi \x01VERSION\x01", false, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto query = ParseCtcpQuery(row.text);
        // A \x01 anywhere but first makes no query, so has_value is false and no fields are read.
        ASSERT_EQ(query.has_value(), row.isQuery);
        if (query) {
            EXPECT_EQ(query->Command, row.command);
            EXPECT_EQ(query->Argument, row.argument);
        }
    }
}

} // namespace
