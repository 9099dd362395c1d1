/*
 * Table-driven checks of the query-string encoder, the per-value URL encoder, the separator split,
 * the trim and the URL parser. Each row carries a name that SCOPED_TRACE adds to any failure, so a
 * broken expectation points at its row. The tables together fix the byte rules: bytes up to 32
 * count as blanks, and only ASCII letters and digits pass through unencoded.
 */
#include "service/QueryEncoding.h"
#include "service/Text.h"
#include "service/Url.h"

#include <gtest/gtest.h>

namespace {
// Row shared by the two encoding tables: the input string and the exact output expected.
struct Case
{
    const char* name;
    std::string input;
    std::string expected;
};

TEST(EncodeQueryString, Table)
{
    // Only the text after the first '?' is rewritten. It is split on '&', and each parameter is
    // trimmed as a whole, so "un= x" keeps the blank after '='. Parameters without '=' are
    // dropped. Only the first '=' separates name from value, so "a=b" becomes a%3Db. Each kept
    // parameter gets '&'. A '%' anywhere, even before '?', returns the URL unchanged, as does a
    // URL without '?'.
    const Case cases[] = {
        {"blanks in values", "http://h/sys/p.jsp?un=john doe&to=mary ann",
         "http://h/sys/p.jsp?un=john%20doe&to=mary%20ann&"},
        {"ampersand cuts a value", "http://h/p?to=tom&jerry", "http://h/p?to=tom&"},
        {"equals kept encoded", "http://h/p?to=a=b", "http://h/p?to=a%3Db&"},
        {"percent means encoded", "http://h/p?un=a b&x=%41", "http://h/p?un=a b&x=%41"},
        {"percent before query", "http://h/a%20b?un=x y", "http://h/a%20b?un=x y"},
        {"parameters trimmed", "http://h/p?un= x", "http://h/p?un=%20x&"},
        {"outer blanks of a parameter", "http://h/p? un=x & pw=y ", "http://h/p?un=x&pw=y&"},
        {"no question mark", "http://h/help", "http://h/help"},
        {"no kept parameter", "http://h/p?abc&&", "http://h/p?"},
        {"empty query", "http://h/p?", "http://h/p?"},
        {"empty value", "http://h/p?un=&pw=", "http://h/p?un=&pw=&"},
        {"second question mark is data", "http://h/p?q=a?b", "http://h/p?q=a%3Fb&"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeQueryString(c.input), c.expected);
    }
}

TEST(UrlEncodeValue, Table)
{
    // Only ASCII letters and digits pass through. Every other byte, including '.', '-', '_', '~',
    // control bytes, NUL and bytes above 127, becomes '%' plus two upper-case hex digits.
    const Case cases[] = {
        {"unreserved are encoded too", "a.b-c_d", "a%2Eb%2Dc%5Fd"},
        {"tilde", "~", "%7E"},
        {"blank", "a b", "a%20b"},
        {"high byte", std::string("caf\xE9"), "caf%E9"},
        {"control byte", std::string("\x01\x7F", 2), "%01%7F"},
        {"nul byte", std::string("a\0b", 3), "a%00b"},
        {"empty", "", ""},
        {"alphanumerics", "AZaz09", "AZaz09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UrlEncodeValue(c.input), c.expected);
    }
}

TEST(SplitString, Table)
{
    struct SplitCase
    {
        const char* name;
        std::string text;
        std::vector<std::string> pieces;
    };
    // Pieces are trimmed, and pieces left empty vanish. Trimming drops bytes 1 and 31 but keeps
    // 127 (DEL) and 160, so "pw\x7F" and "\xA0x\xA0" stay intact.
    const SplitCase cases[] = {
        {"empty pieces vanish", "a;;b;", {"a", "b"}},
        {"empty text", "", {}},
        {"only blanks and separators", " ; ;\t; ", {}},
        {"pieces trimmed", "  john ; secret pw ;", {"john", "secret pw"}},
        {"controls trimmed", "\r\nuser\x01;\x1Fpw\x7F;", {"user", "pw\x7F"}},
        {"no separator", "alone", {"alone"}},
        {"high bytes kept", "\xA0x\xA0;", {"\xA0x\xA0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitString(c.text, ';'), c.pieces);
    }
}

// Bytes with codes 0 to 32 are removed from both ends, NUL included. Byte 160 is kept, and an
// all-blank string becomes empty.
TEST(Trim, RemovesCodesUpTo32Only)
{
    EXPECT_EQ(Trim("\r\n\t <xml/> \r\n"), "<xml/>");
    EXPECT_EQ(Trim(std::string("\0a\0", 3)), "a");
    EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");
    EXPECT_EQ(Trim("   "), "");
}

TEST(ParseUrl, Table)
{
    struct UrlCase
    {
        const char* name;
        std::string url;
        bool ok;
        std::string host;
        uint16_t port;
        std::string target;
    };
    // Scheme matching ignores case. Ports default to 80 or 443, a missing path becomes "/", even
    // before a query, and IPv6 brackets are stripped from the host. A URL is rejected if its host
    // or target holds any byte up to 32 or byte 127, if its scheme is not http or https, or if the
    // host is empty. A port of 0, above 65535 or not numeric is also rejected.
    const UrlCase cases[] = {
        {"host and port", "http://127.0.0.1:8080/sys/a.jsp?x=1", true, "127.0.0.1", 8080, "/sys/a.jsp?x=1"},
        {"default port", "http://example.test/help", true, "example.test", 80, "/help"},
        {"no path", "http://h", true, "h", 80, "/"},
        {"query without path", "http://h?x=1", true, "h", 80, "/?x=1"},
        {"upper-case scheme", "HTTP://h/", true, "h", 80, "/"},
        {"ipv6", "http://[::1]:81/x", true, "::1", 81, "/x"},
        {"https on its default port", "https://h/", true, "h", 443, "/"},
        {"https on a port", "HTTPS://h:8443/x", true, "h", 8443, "/x"},
        {"other schemes are not spoken", "ftp://h/", false, "", 0, ""},
        {"CR LF in the target", "http://h/logo.gif\r\nX-Injected: 1", false, "", 0, ""},
        {"blank in the target", "http://h/a b.gif", false, "", 0, ""},
        {"tab in the host", "http://h\t/", false, "", 0, ""},
        {"byte 0 in the query", std::string("http://h/?a=\0b", 14), false, "", 0, ""},
        {"DEL in the path", "http://h/a\x7F", false, "", 0, ""},
        {"no scheme", "h/x", false, "", 0, ""},
        {"empty", "", false, "", 0, ""},
        {"empty host", "http:///x", false, "", 0, ""},
        {"port zero", "http://h:0/", false, "", 0, ""},
        {"port too big", "http://h:65536/", false, "", 0, ""},
        {"port not numeric", "http://h:8o/", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ParseUrl(c.url);
        // ASSERT stops the row on a mismatch, so the fields of a missing value are never read.
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed->host, c.host);
        EXPECT_EQ(parsed->port, c.port);
        EXPECT_EQ(parsed->target, c.target);
    }
}
} // namespace
