/*
 * Runs the HTTP transport against local raw TCP servers that send fixed bytes, and checks what
 * HttpGetText returns, what request bytes go out, and how HttpClient, HttpResponseParser,
 * HttpDownloadFile and the refusal and busy readers behave. One table of raw responses feeds both
 * the end-to-end test and the byte-by-byte parser test, so the two must agree on every case. A
 * failed call comes back as text starting "!ERROR! - ", followed by the status line when one was
 * read. IsRefusalAnswer and ReadBusyAnswer then sort that text. The stall and size rows use
 * HttpRequestOptions with short deadlines and a body cap.
 */
#include "service/HttpTransport.h"

#include "service/BusyAnswer.h"
#include "service/HttpClient.h"
#include "service/HttpResponseParser.h"
#include "support/FileBytes.h"
#include "support/RawTcpServer.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace {
// One raw response a server sends and the text HttpGetText should make of it; name labels the case
// in SCOPED_TRACE output.
struct AnswerCase
{
    const char* name;
    std::string response;
    std::string expected; // what HttpGetText returns
};

// A function-local static, so it is built once and both tests read the same table.
const std::vector<AnswerCase>& AnswerCases()
{
    // Framing comes as Content-Length, as chunked with an extension and a trailer, or as reading
    // until close. The body is trimmed: the 14 declared bytes "\r\n<ok id=\"1\"/>" give the
    // 12-byte element, and "  body to the end\r\n" loses its blanks. Any Location header, even on
    // a 200, makes an error. A Retry-After on 429 comes back with its name normalised and its
    // value trimmed. A date form, or any other status, adds nothing.
    static const std::vector<AnswerCase> cases = {
        {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\n\r\n<ok id=\"1\"/>", "<ok id=\"1\"/>"},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;ext=1\r\nabcd\r\n3\r\nefg\r\n0\r\nX-T: 1\r\n\r\n",
         "abcdefg"},
        {"until close", "HTTP/1.0 200 OK\r\nServer: t\r\n\r\n  body to the end\r\n", "body to the end"},
        {"100 then 200", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi", "hi"},
        {"204 without body", "HTTP/1.1 204 No Content\r\n\r\n", ""},
        {"200 empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
        {"302 with body", "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 4\r\n\r\nmove",
         "!ERROR! - HTTP/1.1 302 Found"},
        {"200 with location", "HTTP/1.1 200 OK\r\nlocation: /x\r\nContent-Length: 2\r\n\r\nhi",
         "!ERROR! - HTTP/1.1 200 OK"},
        {"304", "HTTP/1.1 304 Not Modified\r\n\r\n", "!ERROR! - HTTP/1.1 304 Not Modified"},
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", "!ERROR! - HTTP/1.1 404 Not Found"},
        {"401", "HTTP/1.1 401 Unauthorized\r\n\r\n", "!ERROR! - HTTP/1.1 401 Unauthorized"},
        {"cut mid body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this", "!ERROR! - HTTP/1.1 200 OK"},
        {"cut mid chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA\r\nabc", "!ERROR! - HTTP/1.1 200 OK"},
        {"cut in headers", "HTTP/1.1 200 OK\r\nContent-Le", "!ERROR! - HTTP/1.1 200 OK"},
        {"not http at all", "SSH-2.0-OpenSSH\r\n\r\n", "!ERROR! - "},
        {"bad content length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nxx", "!ERROR! - HTTP/1.1 200 OK"},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "!ERROR! - HTTP/1.1 200 OK"},
        {"bare LF lines", "HTTP/1.1 200 OK\nContent-Length: 3\n\nabc", "abc"},
        {"single-byte text kept", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ncaf\xE9", "caf\xE9"},
        {"throttled with its wait",
         "HTTP/1.1 429 Too Many Requests\r\nretry-after:  30 \r\nContent-Length: 4\r\n\r\nfail",
         "!ERROR! - HTTP/1.1 429 Too Many Requests\r\nRetry-After: 30"},
        {"busy without a wait", "HTTP/1.1 503 Service Unavailable\r\n\r\n",
         "!ERROR! - HTTP/1.1 503 Service Unavailable"},
        {"busy until a date", "HTTP/1.1 503 Busy\r\nRetry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\n\r\n",
         "!ERROR! - HTTP/1.1 503 Busy"},
        {"a wait on another status is no busy answer", "HTTP/1.1 500 Oops\r\nRetry-After: 5\r\n\r\n",
         "!ERROR! - HTTP/1.1 500 Oops"},
    };
    return cases;
}

// Each case gets a fresh server, so no connection state carries over, and HttpGetText uses its
// default limits.
TEST(HttpGetText, AnswersFromARawServer)
{
    for (const auto& c : AnswerCases()) {
        SCOPED_TRACE(c.name);
        RawTcpServer server(RawTcpServer::Answer(c.response));
        EXPECT_EQ(HttpGetText(server.Url("/sys/page.jsp")), c.expected);
    }
}

// Feeding one byte per call and feeding the whole response in one call must end in the same state,
// status line and body. So the parser has to keep partial lines, chunk sizes and header fragments
// across Feed calls.
TEST(HttpResponseParser, SameResultFedByteByByte)
{
    for (const auto& c : AnswerCases()) {
        SCOPED_TRACE(c.name);
        auto run = [&](size_t step) {
            std::string body;
            HttpResponseParser parser([&](std::string_view chunk) {
                body.append(chunk);
                return true;
            });
            // The loop stops once the state leaves Reading, so bytes after a finished or failed
            // response are never fed. With step equal to the size, everything goes in one Feed.
            for (size_t i = 0; i < c.response.size() && parser.GetState() == HttpResponseParser::State::Reading;
                 i += step)
                parser.Feed(std::string_view(c.response).substr(i, step));
            // Both runs call Finish to mark the end of input, which is the only end a body read
            // until close has.
            parser.Finish();
            return std::make_tuple(parser.GetState(), parser.StatusLine(), body);
        };
        // Comparing tuples checks state, status line and body at once. The sink returns true to
        // keep receiving.
        EXPECT_EQ(run(1), run(c.response.size()));
    }
}

TEST(HttpGetText, SendsExactlyTheRequestLineAndFourHeaders)
{
    RawTcpServer server(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    // The blanks and CRLF around the URL must be trimmed. In the query, the blank becomes %20, the
    // dots in a value become %2E, the "b" with no "=" is dropped, and a "&" follows the last pair.
    // The dots in the path stay as they are.
    HttpGetText("  " + server.Url("/sys/dmt_login.jsp?un=john doe&pw=a&b&v=1.0.0.1") + " \r\n");
    // The port is not 80, so the Host header keeps it.
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], "GET /sys/dmt_login.jsp?un=john%20doe&pw=a&v=1%2E0%2E0%2E1& HTTP/1.1\r\n"
                                    "Content-Type: text/html\r\n"
                                    "Host: " +
                                        host +
                                        "\r\n"
                                        "Accept: text/html, */*\r\n"
                                        "User-Agent: Mozilla/3.0 (compatible; Daubmate)\r\n"
                                        "\r\n");
}

// Only the request bytes are built here. With no port given, Host is the bare name, the userAgent
// option replaces the default agent, and extra headers follow the fixed four in the order given.
TEST(HttpClient, HostHeaderOmitsPort80AndExtraHeadersFollow)
{
    HttpRequestOptions options;
    options.userAgent = "DaubmateUpdate";
    options.extraHeaders = {{"Cache-Control", "no-cache"}};
    const auto bytes = HttpClient(options).RequestBytes("http://example.test/sys/Daubmate.INF");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, "GET /sys/Daubmate.INF HTTP/1.1\r\nContent-Type: text/html\r\nHost: example.test\r\n"
                      "Accept: text/html, */*\r\nUser-Agent: DaubmateUpdate\r\nCache-Control: no-cache\r\n\r\n");
}

// Each of these fails before any status line is read: an empty URL, a loopback port with no
// listener, a name in the reserved .invalid domain, and a server that sends nothing. So nothing
// follows the dash.
TEST(HttpGetText, FailuresWithoutAStatusLine)
{
    EXPECT_EQ(HttpGetText(""), "!ERROR! - ");
    EXPECT_EQ(HttpGetText("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/sys/x.jsp"), "!ERROR! - ");
    EXPECT_EQ(HttpGetText("http://host.invalid/sys/x.jsp"), "!ERROR! - ");
    RawTcpServer silent(RawTcpServer::Answer(""));
    EXPECT_EQ(HttpGetText(silent.Url()), "!ERROR! - ");
}

// A refusal needs the error prefix, a status line that starts with HTTP and a full 4xx code. A 429
// counts as a request to wait, not a refusal. Without the prefix, even a 400 line is no refusal.
TEST(HttpGetText, OnlyA4xxStatusIsARefusal)
{
    const std::pair<const char*, bool> answers[] = {
        {"!ERROR! - HTTP/1.1 400 Bad Request", true},
        {"!ERROR! - HTTP/1.1 429 Too Many Requests\r\nRetry-After: 3", false}, // asks for a wait
        {"!ERROR! - HTTP/1.0 404 Not Found", true},
        {"!ERROR! - HTTP/1.1 503 Service Unavailable", false},
        {"!ERROR! - HTTP/1.1 200 OK", false}, // a transfer cut short
        {"!ERROR! - ", false},
        {"!ERROR!", false},
        {"!ERROR! - HTTP/1.1 4", false},
        {"!ERROR! - SSH 404 x", false},
        {"HTTP/1.1 400 Bad Request", false},
    };
    for (const auto& [answer, refusal] : answers)
        EXPECT_EQ(IsRefusalAnswer(answer), refusal) << answer;
}

// ReadBusyAnswer finds busy answers in error text with a 429 or 503 status and reads the wait from
// the appended Retry-After line. BusyText turns that wait into words for the user.
TEST(BusyAnswer, TheWaitAndWhatTheUserIsTold)
{
    struct Row
    {
        const char* name;
        std::string answer;
        std::optional<int64_t> wait; // nullopt in text: no busy answer at all
        std::string text;
    };
    // Worked values: a wait of 0 is still shown as 1 second, and 3600 becomes 60 minutes. An
    // overlong number is clamped to 604800, which shows as 10080 minutes (604800 / 60). With no
    // wait the text says "a moment".
    const Row rows[] = {
        {"throttled", "!ERROR! - HTTP/1.1 429 Too Many Requests\r\nRetry-After: 30", 30,
         "busy, try again in 30 seconds"},
        {"one second", "!ERROR! - HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1", 1,
         "busy, try again in 1 second"},
        {"now", "!ERROR! - HTTP/1.1 503 Service Unavailable\r\nRetry-After: 0", 0, "busy, try again in 1 second"},
        {"minutes", "!ERROR! - HTTP/1.1 429 Too Many Requests\r\nRetry-After: 3600", 3600,
         "busy, try again in 60 minutes"},
        {"no wait given", "!ERROR! - HTTP/1.1 503 Service Unavailable", std::nullopt, "busy, try again in a moment"},
        {"a wait past any use", "!ERROR! - HTTP/1.1 503 X\r\nRetry-After: 99999999999999999999999", 604800,
         "busy, try again in 10080 minutes"},
        {"refused", "!ERROR! - HTTP/1.1 400 Bad Request", std::nullopt, ""},
        {"no answer", "!ERROR! - ", std::nullopt, ""},
        {"an answer", "status=\"fail\" reason=\"429\"", std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<BusyAnswer> busy = ReadBusyAnswer(row.answer);
        // A row with empty text expects no busy answer at all, so its wait column is never
        // checked.
        ASSERT_EQ(busy.has_value(), !row.text.empty());
        if (!busy)
            continue;
        EXPECT_EQ(busy->retryAfterSeconds, row.wait);
        EXPECT_EQ(BusyText(*busy), row.text);
    }
}

// The 10000-byte body comes to the sink in blocks of at most 4096 bytes, so it takes at least
// three calls. Because Content-Length gave the size, the last progress call reports 10000 of a
// known total of 10000.
TEST(HttpClient, StreamsBodyInBlocksWithProgress)
{
    const std::string body(10000, 'x');
    RawTcpServer server(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n" + body));
    std::vector<std::pair<uint64_t, std::optional<uint64_t>>> progress;
    std::string received;
    const HttpResult result = HttpClient().Get(
        server.Url("/f"),
        [&](std::string_view chunk) {
            EXPECT_LE(chunk.size(), 4096u);
            received.append(chunk);
            return true;
        },
        [&](uint64_t got, std::optional<uint64_t> total) { progress.emplace_back(got, total); });
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(received, body);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(uint64_t{10000}, std::optional<uint64_t>(10000)));
}

// The file is written only from a full body. The URL's surrounding blanks are trimmed, but its %20
// goes out unchanged. A 404, or a body shorter than announced, leaves the earlier file as it was,
// and a failed connect creates no file.
TEST(HttpDownloadFile, WritesWholeBodyOrLeavesFileAlone)
{
    TempDir dir;
    const std::string target = dir.File("logo.gif");
    // The length is passed explicitly so the bytes after the embedded NUL are kept. It matches the
    // Content-Length of 13 sent below, and the CRLF inside would show any trimming.
    const std::string gif("GIF89a\0\x01\x02 \r\n", 13);
    {
        RawTcpServer ok(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n" + gif));
        EXPECT_TRUE(HttpDownloadFile(" " + ok.Url("/sys/logo/a%20b.gif?x=1") + " ", target));
        EXPECT_EQ(ReadFile(target), gif); // byte for byte, not trimmed
        ASSERT_EQ(ok.Requests().size(), 1u);
        EXPECT_EQ(ok.Requests()[0].rfind("GET /sys/logo/a%20b.gif?x=1 HTTP/1.1\r\n", 0), 0u); // not re-encoded
    }
    for (const char* failing :
         {"HTTP/1.1 404 Not Found\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort"}) {
        SCOPED_TRACE(failing);
        RawTcpServer bad(RawTcpServer::Answer(failing));
        EXPECT_FALSE(HttpDownloadFile(bad.Url("/x"), target));
        EXPECT_EQ(ReadFile(target), gif);
    }
    EXPECT_FALSE(
        HttpDownloadFile("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/x", dir.File("absent.gif")));
    EXPECT_FALSE(std::ifstream(dir.File("absent.gif")).good());
}

// Services that hold the client up or try to fill its memory: every call ends, with the reason.
TEST(HttpClient, GivesUpOnServicesThatStallOrNeverStop)
{
    using namespace std::chrono_literals;
    // 300 ms to connect and between bytes, 1.5 s for the whole answer and a 64 KiB body cap, so
    // every row below ends within seconds.
    HttpRequestOptions options;
    options.net.connectTimeout = 300ms;
    options.net.idleTimeout = 300ms;
    options.answerTimeout = 1500ms;
    options.maxBodyBytes = 64 * 1024;
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // Sends the head only once the request's blank line has arrived, then one byte every 100 ms. A
    // failed Send, once the client has closed, ends the loop.
    const auto trickle = [ok](const std::string& received, const RawTcpServer::Connection& c) {
        if (received.find("\r\n\r\n") == std::string::npos)
            return false;
        c.Send(ok + "Content-Length: 1000\r\n\r\n");
        // A byte well inside the idle deadline, for ever: only the answer's own deadline ends it.
        for (int i = 0; i < 1000 && c.Send("x"); ++i)
            std::this_thread::sleep_for(100ms);
        return true;
    };
    // Each row gives the server's behaviour, the failure kind expected and the status line read
    // before the failure, empty where none arrived. An announced length over the cap fails as
    // TooLarge even though only three bytes follow. The chunk size 1000 is hex for the 4096 bytes
    // sent in each chunk.
    struct Row
    {
        const char* name;
        RawTcpServer::Handler handler; // empty: a port whose connects never complete
        NetFailure failure;
        std::string statusLine;
    } rows[] = {
        {"connect never completes", {}, NetFailure::TimedOut, ""},
        {"accepts and never answers", RawTcpServer::Stall(), NetFailure::TimedOut, ""},
        {"stops inside the head", RawTcpServer::AnswerThenStall(ok + "Content-Le"), NetFailure::TimedOut,
         "HTTP/1.1 200 OK"},
        {"sends less than it announced", RawTcpServer::AnswerThenStall(ok + "Content-Length: 100\r\n\r\nten bytes!"),
         NetFailure::TimedOut, "HTTP/1.1 200 OK"},
        {"announces more than is taken", RawTcpServer::Answer(ok + "Content-Length: 999999999999\r\n\r\nabc"),
         NetFailure::TooLarge, "HTTP/1.1 200 OK"},
        {"streams until the connection ends", RawTcpServer::StreamWithoutEnd(ok + "\r\n", std::string(65536, 'x')),
         NetFailure::TooLarge, "HTTP/1.1 200 OK"},
        {"chunks without end",
         RawTcpServer::StreamWithoutEnd(ok + "Transfer-Encoding: chunked\r\n\r\n",
                                        "1000\r\n" + std::string(4096, 'y') + "\r\n"),
         NetFailure::TooLarge, "HTTP/1.1 200 OK"},
        {"trickles", trickle, NetFailure::TimedOut, "HTTP/1.1 200 OK"},
    };
    // Each row gets either a raw server running its handler or an UnansweredPort. Both are held in
    // optionals so they live only for one iteration.
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<RawTcpServer> server;
        std::optional<UnansweredPort> silent;
        std::string url;
        if (row.handler) {
            server.emplace(row.handler);
            url = server->Url("/sys/dmt_sponsor.jsp");
        } else {
            silent.emplace();
            url = silent->Url("/sys/dmt_sponsor.jsp");
        }
        std::string body;
        const HttpResult result = HttpClient(options).Get(url, [&](std::string_view chunk) {
            body.append(chunk);
            return true;
        });
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure, row.failure) << result.error;
        EXPECT_EQ(result.statusLine, row.statusLine);
        // Even when the call fails as TooLarge, the sink never got more than the cap.
        EXPECT_LE(body.size(), 64u * 1024);
    }
}

// What HttpGetText makes of it: the error answer, and no request where the address is refused.
TEST(HttpGetText, RefusesAddressesThatWouldWriteTheirOwnRequest)
{
    // The server answers any request, yet none may reach it for a path holding CRLF or a tab, or
    // for a gopher or file address.
    RawTcpServer server(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    for (const std::string& url : std::vector<std::string>{
             server.Url("/logo.gif HTTP/1.1\r\nHost: elsewhere\r\n\r\nGET /x"), server.Url("/a%20b?c=d\te"),
             "gopher://127.0.0.1:" + std::to_string(server.Port()) + "/", "file:///etc/passwd"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(HttpGetText(url), "!ERROR! - ");
    }
    // All four addresses are refused before any request bytes are sent, so the server logged
    // nothing.
    EXPECT_TRUE(server.Requests().empty());
    // Blanks in a value are encoded as always, so such a request still goes out.
    EXPECT_EQ(HttpGetText(server.Url("/sys/dmt_contact.jsp?s=a b")), "ok");
    ASSERT_EQ(server.Requests().size(), 1u);
    // The blank in the value goes out as %20, with the usual trailing "&".
    EXPECT_EQ(server.Requests()[0].rfind("GET /sys/dmt_contact.jsp?s=a%20b& HTTP/1.1\r\n", 0), 0u);
}
} // namespace
