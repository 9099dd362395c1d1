/*
 * Table-driven tests for the code that turns server answers into structures: URL decoding, strict
 * integer parsing, decoding entities to Windows-1252 bytes, the login answer, the site directory,
 * the user, alert and message lists, and the plain-text answers. The login answer and the site
 * directory either succeed or fail as a whole (nullopt). The lists keep the records read before a
 * bad one and report whether they finished through Complete. SiteItem and AlertItem build valid
 * records for the cases to change. One test checks that very deep nesting is read and that the
 * MaxSites, MaxUsers and MaxAlerts caps hold.
 */
#include "service/AnswerXml.h"
#include "service/ServiceAnswers.h"
#include "service/UrlDecode.h"

#include <gtest/gtest.h>

namespace {

// Rules shown by these cases: + becomes a blank, and %XY is decoded with hex digits in either
// case. Digits are read until the first non-hex character, which ends the value while both
// characters are still consumed: "%4H" gives 0x04 and "%zz" gives 0. A % followed by fewer than
// two characters is kept as it stands.
TEST(UrlDecode, Table)
{
    struct Case
    {
        const char* name;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"upper-case letter", "%41", "A"},
        {"slash either case", "%2f%2F", "//"},
        {"plus is a blank", "a+b", "a b"},
        {"not hexadecimal gives byte 0", "a%zzb", std::string("a\0b", 3)},
        {"final H of the pair ignored", "%4H", "\x04"},
        {"H after a non-digit", "%HH", std::string("\0", 1)},
        {"high byte", "caf%E9", "caf\xE9"},
        {"escaped percent stays a percent", "%25+%2B", "% +"},
        {"full address", "http%3A%2F%2Fbingo.test%2Fgo%3Fa%3D1%26b%3D2", "http://bingo.test/go?a=1&b=2"},
        {"percent near the end kept", "ab%4", "ab%4"},
        {"percent last kept", "ab%", "ab%"},
        {"plain text unchanged", "http://x/y", "http://x/y"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UrlDecode(c.input), c.expected);
    }
}

// Accepted: surrounding whitespace, a single sign, leading zeros and the full int32 range.
// Rejected: one past INT32_MAX, trailing text, decimals, hex forms, blank or sign-only input,
// doubled signs and inner blanks.
TEST(AnswerXml, ParseIntIsStrict)
{
    struct Case
    {
        const char* text;
        std::optional<int32_t> expected;
    };
    const Case cases[] = {
        {"12", 12},
        {"-1", -1},
        {"+7", 7},
        {" 5\n", 5},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", {}},
        {"12abc", {}},
        {"1.5", {}},
        {"0x1F", {}},
        {"$1F", {}},
        {"", {}},
        {" ", {}},
        {"-", {}},
        {"+-5", {}},
        {"--5", {}},
        {"1 2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AnswerXml::ParseInt(c.text), c.expected);
    }
}

// The five named entities and decimal or hex numeric references are decoded to single bytes. Code
// point 8364 maps to byte 0x80, and 0x4E2D has no byte and becomes "?". Anything that is not a
// recognized entity, including &nbsp;, an empty reference and &#0;, is left unchanged.
TEST(AnswerXml, EntitiesBecomeWindows1252Bytes)
{
    EXPECT_EQ(AnswerXml::DecodeEntities("a&amp;b&lt;&gt;&quot;&apos;"), "a&b<>\"'");
    EXPECT_EQ(AnswerXml::DecodeEntities("caf&#233; &#xE9;"), "caf\xE9 \xE9");
    EXPECT_EQ(AnswerXml::DecodeEntities("&#8364;5"), "\x80"
                                                     "5");
    EXPECT_EQ(AnswerXml::DecodeEntities("&#x4E2D;"), "?");
    EXPECT_EQ(AnswerXml::DecodeEntities("&nbsp; &#; &#0; & b; &"), "&nbsp; &#; &#0; & b; &");
}

// ---- log-in document

TEST(ReadLoginAnswer, Table)
{
    // The sites attribute must be present and a strict integer, and attribute names are case
    // sensitive; either kind of quote works. Missing text attributes read as empty strings, and
    // Refused is true exactly when sites is 0, whatever the id.
    struct Case
    {
        const char* name;
        std::string answer;
        std::optional<LoginAnswer> expected;
    };
    const Case cases[] = {
        {"accepted",
         R"(<login id="42" email="a@b.test" IRCServer="127.0.0.1" IRCPort="6667" IRCPassword="pw" sites="3"/>)",
         LoginAnswer{"42", "a@b.test", "127.0.0.1", "6667", "pw", 3}},
        {"refused", R"(<login id="-1" sites="0"/>)", LoginAnswer{"-1", "", "", "", "", 0}},
        {"single quotes read the same", "<login id='-1' sites='0'/>", LoginAnswer{"-1", "", "", "", "", 0}},
        {"missing texts are empty", R"(<x sites="1"/>)", LoginAnswer{"", "", "", "", "", 1}},
        {"sites 0 refuses whatever the id", R"(<x id="9" sites="0"/>)", LoginAnswer{"9", "", "", "", "", 0}},
        {"entities decoded", R"(<x id="1" IRCPassword="a&amp;b" sites="1"/>)", LoginAnswer{"1", "", "", "", "a&b", 1}},
        {"sites missing", R"(<login id="42" email="a@b.test"/>)", std::nullopt},
        {"sites not an integer", R"(<login id="42" sites="3x"/>)", std::nullopt},
        {"sites empty", R"(<login id="42" sites=""/>)", std::nullopt},
        {"letter case of the name matters", R"(<login id="42" Sites="1"/>)", std::nullopt},
        {"error answer", "!ERROR! - HTTP/1.1 500 Internal Server Error", std::nullopt},
        {"empty answer", "", std::nullopt},
        {"not XML", "<html><body>Error", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LoginAnswer> login = ReadLoginAnswer(c.answer);
        // ASSERT ends the test on a mismatch, so expected is only dereferenced below when both
        // values are present.
        ASSERT_EQ(login.has_value(), c.expected.has_value());
        if (!login)
            continue;
        EXPECT_EQ(login->Id, c.expected->Id);
        EXPECT_EQ(login->Email, c.expected->Email);
        EXPECT_EQ(login->IRCServer, c.expected->IRCServer);
        EXPECT_EQ(login->IRCPort, c.expected->IRCPort);
        EXPECT_EQ(login->IRCPassword, c.expected->IRCPassword);
        EXPECT_EQ(login->Sites, c.expected->Sites);
        EXPECT_EQ(login->Refused(), c.expected->Sites == 0);
    }
}

// ---- site directory

std::string SiteItem(const std::string& id, const std::string& skip = "")
{
    // Builds one complete record with all eight elements. The page addresses are URL-encoded and
    // ImageURL is not. skip names one element to leave out, which makes the record invalid.
    std::string item = "<site>";
    const std::pair<const char*, std::string> elements[] = {
        {"ID", id},
        {"Name", "Bingo " + id},
        {"SiteURL", "http%3A%2F%2Fs" + id + ".test%2F%3Fr%3D1"},
        {"RegisterURL", "http%3A%2F%2Fs" + id + ".test%2Freg"},
        {"DescriptionURL", "http%3A%2F%2Fs" + id + ".test%2Fabout+us"},
        {"Position", "12"},
        {"ImageURL", "http://s" + id + ".test/logo%20a.gif"},
        {"Status", "N"},
    };
    for (const auto& [name, value] : elements) {
        if (skip != name)
            item += std::string("<") + name + ">" + value + "</" + name + ">";
    }
    return item + "</site>";
}

TEST(ReadSiteDirectory, ReadsEveryFieldAndDecodesThePageAddresses)
{
    // The whitespace-only text between the two items is not counted as an item.
    const auto sites = ReadSiteDirectory(R"(<?xml version="1.0"?><sites size="2">)" + SiteItem("7") + "\n  \n" +
                                         SiteItem("8") + "</sites>");
    ASSERT_TRUE(sites);
    ASSERT_EQ(sites->size(), 2u);
    const SiteEntry& site = (*sites)[0];
    EXPECT_EQ(site.ID, "7");
    EXPECT_EQ(site.Name, "Bingo 7");
    EXPECT_EQ(site.SiteURL, "http://s7.test/?r=1");
    EXPECT_EQ(site.RegisterURL, "http://s7.test/reg");
    EXPECT_EQ(site.DescriptionURL, "http://s7.test/about us");
    EXPECT_EQ(site.Position, "12");
    EXPECT_EQ(site.ImageURL, "http://s7.test/logo%20a.gif"); // downloaded as given
    EXPECT_EQ(site.Status, "N");
    EXPECT_EQ((*sites)[1].ID, "8");
}

// The size caps how many items are read, and a size of 0 or below gives an empty directory. The
// whole directory fails on fewer items than the size, a missing or wrongly cased element, stray
// text between items, a missing or non-integer size, an error answer or truncated XML. Comments
// are not counted as items.
TEST(ReadSiteDirectory, FailureRules)
{
    struct Case
    {
        const char* name;
        std::string answer;
        std::optional<size_t> count; // nullopt: the directory fails as a whole
    };
    const Case cases[] = {
        {"size smaller ignores extra items", "<s size=\"1\">" + SiteItem("1") + SiteItem("2") + "</s>", 1},
        {"size zero is empty", "<s size=\"0\">" + SiteItem("1") + "</s>", 0},
        {"negative size is empty", "<s size=\"-3\"/>", 0},
        {"elements in any order",
         "<s size=\"1\"><i><Status/><ImageURL/><Position>5</Position><DescriptionURL/>"
         "<RegisterURL/><SiteURL/><Name>n</Name><ID>1</ID></i></s>",
         1},
        {"comments are not items", "<s size=\"2\">" + SiteItem("1") + "<!-- x -->" + SiteItem("2") + "</s>", 2},
        {"size larger than the items", "<s size=\"3\">" + SiteItem("1") + SiteItem("2") + "</s>", std::nullopt},
        {"missing element", "<s size=\"2\">" + SiteItem("1") + SiteItem("2", "Status") + "</s>", std::nullopt},
        {"element name case matters", "<s size=\"1\"><i><id>1</id></i></s>", std::nullopt},
        {"text between items counts as an item", "<s size=\"2\">" + SiteItem("1") + "x" + SiteItem("2") + "</s>",
         std::nullopt},
        {"size missing", "<s>" + SiteItem("1") + "</s>", std::nullopt},
        {"size not an integer", "<s size=\"2a\">" + SiteItem("1") + SiteItem("2") + "</s>", std::nullopt},
        {"error answer", "!ERROR! - ", std::nullopt},
        {"truncated XML", "<s size=\"1\">" + SiteItem("1"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sites = ReadSiteDirectory(c.answer);
        ASSERT_EQ(sites.has_value(), c.count.has_value());
        if (sites) {
            EXPECT_EQ(sites->size(), *c.count);
        }
    }
}

// The raw byte 0xE9 is kept as it is, &amp; is decoded, and the CDATA text is kept literally and
// joined to the text around it.
TEST(ReadSiteDirectory, KeepsWindows1252BytesAndCdata)
{
    const std::string answer = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><s size=\"1\"><i><ID>1</ID>"
                               "<Name>Caf\xE9 &amp; <![CDATA[<b>Bingo</b>]]></Name><SiteURL/><RegisterURL/>"
                               "<DescriptionURL/><Position>99</Position><ImageURL/><Status/></i></s>";
    const auto sites = ReadSiteDirectory(answer);
    ASSERT_TRUE(sites);
    ASSERT_EQ(sites->size(), 1u);
    EXPECT_EQ((*sites)[0].Name, "Caf\xE9 & <b>Bingo</b>");
}

// Answers built to break the reader: the text of an element nested far deeper than any stack
// would take, and lists that announce (and hold) more items than the client takes.
TEST(AnswerReaders, SurviveDeepNestingAndCapLongLists)
{
    const int depth = 300000;
    std::string deep;
    // Each level adds 3 bytes for the opening tag and 4 for the closing one, so 8 per level is
    // enough.
    deep.reserve(depth * 8);
    for (int i = 0; i < depth; ++i)
        deep += "<a>";
    deep += "x";
    for (int i = 0; i < depth; ++i)
        deep += "</a>";
    const std::string nested = "<s size=\"1\"><i><ID>1</ID><Name>" + deep +
                               "</Name><SiteURL/><RegisterURL/><DescriptionURL/><Position>5</Position>"
                               "<ImageURL/><Status/></i></s>";
    const auto sites = ReadSiteDirectory(nested);
    ASSERT_TRUE(sites);
    EXPECT_EQ((*sites)[0].Name, "x");
    // A user name nested just as deeply still gives a complete list.
    EXPECT_TRUE(ReadUserList("<u size=\"1\"><i><username>" + deep + "</username><id>2</id></i></u>").Complete);

    const auto repeat = [](const std::string& item, int count) {
        std::string items;
        for (int i = 0; i < count; ++i)
            items += item;
        return items;
    };
    // The announced size is INT32_MAX, so the caps, not the size, decide where reading stops.
    const std::string huge = "size=\"2147483647\"";
    // Three more items than MaxSites are given. Reading stops at the cap and the directory is
    // valid, even though the announced size is never reached.
    const auto directory = ReadSiteDirectory("<s " + huge + ">" + repeat(SiteItem("1"), MaxSites + 3) + "</s>");
    ASSERT_TRUE(directory) << "the first MaxSites items make the directory";
    EXPECT_EQ(directory->size(), static_cast<size_t>(MaxSites));
    const UserList users =
        ReadUserList("<u " + huge + ">" + repeat("<i><username>u</username><id>1</id></i>", MaxUsers + 3) + "</u>");
    EXPECT_TRUE(users.Complete);
    EXPECT_EQ(users.Users.size(), static_cast<size_t>(MaxUsers));
    // MaxAlerts records for the unknown sponsor 9 fill the cap. Skipped records count toward it,
    // so the known sponsor 1 record after them is never reached, yet the list is still Complete.
    const AlertList alerts = ReadAlertList(
        "<a " + huge + ">" + repeat("<i><sponsor_id>9</sponsor_id></i>", MaxAlerts) + "<i><sponsor_id>1</sponsor_id>" +
            "<event/><tournament/><jackpot/><deposit/><hotnews/><ttl>1</ttl></i></a>",
        [](const std::string& id) { return id == "1"; });
    EXPECT_TRUE(alerts.Complete);
    EXPECT_TRUE(alerts.Alerts.empty()) << "the record past the cap is not read";
    // Announced but not there: fails as a whole, as any short list does.
    EXPECT_FALSE(ReadSiteDirectory("<s " + huge + ">" + SiteItem("1") + "</s>"));
}

// ---- user list

TEST(ReadUserList, Table)
{
    // Elements may come in either order. On a shortfall, a missing id, an error answer or a bad
    // size, the list keeps the users read so far and Complete is false.
    struct Case
    {
        const char* name;
        std::string answer;
        std::vector<std::string> keys; // user name + "_" + id, as read
        bool complete;
    };
    const Case cases[] = {
        {"two users",
         R"(<users size="2"><u><username>ann</username><id>1</id></u>
            <u><id>2</id><username>Al</username></u></users>)",
         {"ann_1", "Al_2"},
         true},
        {"none", R"(<users size="0"/>)", {}, true},
        {"fewer items than size keeps what was read",
         R"(<users size="3"><u><username>ann</username><id>1</id></u></users>)",
         {"ann_1"},
         false},
        {"missing id keeps what was read",
         R"(<users size="2"><u><username>ann</username><id>1</id></u><u><username>bob</username></u></users>)",
         {"ann_1"},
         false},
        {"error answer", "!ERROR! - HTTP/1.1 404 Not Found", {}, false},
        {"size not a number", R"(<users size="two"/>)", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UserList list = ReadUserList(c.answer);
        std::vector<std::string> keys;
        for (const UserEntry& user : list.Users)
            keys.push_back(user.UserName + "_" + user.Id);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(list.Complete, c.complete);
    }
}

// ---- alert list

std::string AlertItem(const std::string& sponsor, const std::string& body)
{
    return "<alert><sponsor_id>" + sponsor + "</sponsor_id>" + body + "</alert>";
}

// Five text elements with no link elements. The whitespace-only tournament counts as empty, so no
// link is required for it.
const std::string AllBlank = "<event/><tournament> </tournament><jackpot/><deposit/><hotnews/>";

TEST(ReadAlertList, ReadsKindsLinksAndTtl)
{
    // Each non-empty text has its link element. The links are URL-decoded: %XX sequences are
    // decoded and + becomes a blank.
    const std::string body = "<event>Big game</event><eventurl>http%3A%2F%2Fe.test%2F%3Fx%3D1</eventurl>"
                             "<tournament> </tournament><jackpot> 500 </jackpot><jackpoturl>j+page</jackpoturl>"
                             "<deposit/><hotnews>News</hotnews><hotnewsurl>h</hotnewsurl><ttl>15</ttl>";
    const AlertList list = ReadAlertList("<alerts size=\"1\">" + AlertItem("7", body) + "</alerts>",
                                         [](const std::string& id) { return id == "7"; });
    EXPECT_TRUE(list.Complete);
    ASSERT_EQ(list.Alerts.size(), 1u);
    const AlertEntry& a = list.Alerts[0];
    EXPECT_EQ(a.SponsorId, "7");
    EXPECT_EQ(a.Event, "Big game");
    EXPECT_EQ(a.EventURL, "http://e.test/?x=1");
    EXPECT_EQ(a.Tournament, ""); // whitespace-only text is no node
    EXPECT_EQ(a.TournamentURL, "");
    EXPECT_EQ(a.Jackpot, " 500 "); // untrimmed; callers test the trimmed text
    EXPECT_EQ(a.JackpotURL, "j page");
    EXPECT_EQ(a.Deposit, "");
    EXPECT_EQ(a.HotNews, "News");
    EXPECT_EQ(a.HotNewsURL, "h");
    EXPECT_EQ(a.TTL, 15);
}

// A record for an unknown sponsor is skipped without its elements being checked. Reading stops at
// the first bad record and keeps the earlier ones, with Complete false. Every text element and ttl
// must be present, ttl must be an integer, and a non-empty text needs its link element.
TEST(ReadAlertList, FailureRules)
{
    struct Case
    {
        const char* name;
        std::string items;
        int size;
        std::vector<std::string> sponsors; // records kept
        bool complete;
    };
    const Case cases[] = {
        {"unknown site skipped without its elements",
         AlertItem("99", "") + AlertItem("1", AllBlank + "<ttl>1</ttl>"),
         2,
         {"1"},
         true},
        {"several records of one site",
         AlertItem("1", AllBlank + "<ttl>1</ttl>") + AlertItem("1", AllBlank + "<ttl>2</ttl>"),
         2,
         {"1", "1"},
         true},
        {"missing ttl stops at that record",
         AlertItem("1", AllBlank + "<ttl>1</ttl>") + AlertItem("2", AllBlank) +
             AlertItem("1", AllBlank + "<ttl>1</ttl>"),
         3,
         {"1"},
         false},
        {"ttl not an integer", AlertItem("1", AllBlank + "<ttl>5 min</ttl>"), 1, {}, false},
        {"link missing for a text",
         AlertItem("1", "<event>E</event><tournament/><jackpot/><deposit/><hotnews/>"
                        "<ttl>1</ttl>"),
         1,
         {},
         false},
        {"text element missing", AlertItem("1", "<event/><tournament/><jackpot/><deposit/><ttl>1</ttl>"), 1, {}, false},
        {"sponsor_id missing", "<alert><ttl>1</ttl></alert>", 1, {}, false},
        {"size larger than the items", AlertItem("1", AllBlank + "<ttl>1</ttl>"), 2, {"1"}, false},
    };
    // Sponsor 2 counts as known, so the record in the "missing ttl" case is checked and ends the
    // read.
    const auto known = [](const std::string& id) { return id == "1" || id == "2"; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AlertList list =
            ReadAlertList("<alerts size=\"" + std::to_string(c.size) + "\">" + c.items + "</alerts>", known);
        std::vector<std::string> sponsors;
        for (const AlertEntry& alert : list.Alerts)
            sponsors.push_back(alert.SponsorId);
        EXPECT_EQ(sponsors, c.sponsors);
        EXPECT_EQ(list.Complete, c.complete);
    }
    EXPECT_FALSE(ReadAlertList("!ERROR! - ", known).Complete);
}

// ---- message list

TEST(ReadMessageList, Table)
{
    // first holds its message in CDATA. second lists its elements in another order and has an
    // empty url, which is accepted.
    const std::string first = "<m><id>12</id><msg><![CDATA[<b>Hi</b>]]></msg><url>http://x/?a=1</url><ttl>30</ttl></m>";
    const std::string second = "<m><ttl>5</ttl><url/><msg>Two</msg><id>13</id></m>";
    struct Case
    {
        const char* name;
        std::string answer;
        std::vector<std::string> ids;
        bool complete;
    };
    const Case cases[] = {
        {"two messages", "<msgs size=\"2\">" + first + second + "</msgs>", {"12", "13"}, true},
        {"none", "<msgs size=\"0\"/>", {}, true},
        {"id not an integer keeps earlier ones",
         "<msgs size=\"2\">" + first + "<m><id>x</id><msg/><url/><ttl>1</ttl></m></msgs>",
         {"12"},
         false},
        {"missing url", "<msgs size=\"1\"><m><id>1</id><msg/><ttl>1</ttl></m></msgs>", {}, false},
        {"size larger than the items", "<msgs size=\"2\">" + first + "</msgs>", {"12"}, false},
        {"error answer", "!ERROR! - ", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageList list = ReadMessageList(c.answer);
        std::vector<std::string> ids;
        for (const MessageEntry& message : list.Messages)
            ids.push_back(message.ID);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(list.Complete, c.complete);
    }
    const MessageList list = ReadMessageList("<msgs size=\"1\">" + first + "</msgs>");
    ASSERT_EQ(list.Messages.size(), 1u);
    // IdValue holds the ID text parsed as an integer.
    EXPECT_EQ(list.Messages[0].IdValue, 12);
    EXPECT_EQ(list.Messages[0].Msg, "<b>Hi</b>");
    EXPECT_EQ(list.Messages[0].URL, "http://x/?a=1"); // used unchanged, not decoded
    EXPECT_EQ(list.Messages[0].TTL, 30);
}

// ---- text answers

TEST(TextAnswers, CreateAccount)
{
    struct Case
    {
        const char* answer;
        CreateAccountResult expected;
    };
    // As these cases expect: "ok" or an empty answer means created, and an answer containing
    // "fail" is refused even when it also says bad username. The exact lowercase "bad username"
    // means the name is taken, so a different letter case falls through to created. The "!ERROR! -
    // " prefix means a network error.
    const Case cases[] = {
        {"ok", CreateAccountResult::Created},
        {"", CreateAccountResult::Created},
        {"creation failed", CreateAccountResult::Refused},
        {"fail: bad username", CreateAccountResult::Refused},
        {"bad username", CreateAccountResult::NameTaken},
        {"Bad Username", CreateAccountResult::Created},
        {"!ERROR! - ", CreateAccountResult::NetworkError},
        {"!ERROR! - HTTP/1.1 500 fail", CreateAccountResult::NetworkError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(ReadCreateAccountAnswer(c.answer), c.expected);
    }
}

TEST(TextAnswers, ChangePassword)
{
    // Only status="ok" in double quotes counts as success, and an error answer is refused even
    // when it contains that text.
    EXPECT_TRUE(ReadChangePasswordAnswer(R"(<result status="ok"/>)"));
    EXPECT_FALSE(ReadChangePasswordAnswer("<result status='ok'/>"));
    EXPECT_FALSE(ReadChangePasswordAnswer(R"(<result status="fail"/>)"));
    EXPECT_FALSE(ReadChangePasswordAnswer(""));
    EXPECT_FALSE(ReadChangePasswordAnswer(R"(!ERROR! - HTTP/1.1 500 status="ok")"));
}

TEST(TextAnswers, TheReasonOfARefusal)
{
    // The reason runs from reason=" to the closing quote, or to the end of the answer. CR, LF and
    // the escape byte are removed, text longer than 300 characters is cut to 300 followed by
    // "...", and an error answer gives no reason.
    const std::pair<std::string, std::string> rows[] = {
        {R"(status="fail" reason="the e-mail address is not valid")", "the e-mail address is not valid"},
        {R"(status="fail")", ""},
        {R"(status="fail" reason="no end)", "no end"},
        {"status=\"fail\" reason=\"line\r\nforged\x1b[31m\"", "lineforged[31m"},
        {"status=\"fail\" reason=\"" + std::string(1000, 'x') + "\"", std::string(300, 'x') + "..."},
        {R"(!ERROR! - HTTP/1.1 500 reason="inside")", ""},
    };
    for (const auto& [answer, reason] : rows)
        EXPECT_EQ(AnswerReason(answer), reason) << answer;
}

} // namespace
