// The request line of every page, as it goes on the wire.
#include "service/ServicePages.h"

#include "service/HttpTransport.h"
#include "support/RawTcpServer.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Returns the text before the first CRLF; with no CRLF, find gives npos and substr returns the
// whole request.
std::string RequestLine(const std::string& request)
{
    return request.substr(0, request.find("\r\n"));
}

// Each case calls one page against a single server that gives the same reply every time, then
// checks that exactly one request arrived and that its request line is exactly as listed.
TEST(ServicePages, EachPageSendsItsRequestLine)
{
    // The 4-byte body "okay" matches Content-Length 4, so each page call is expected to return
    // exactly "okay".
    RawTcpServer server(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nokay"));
    // ForHost takes "host:port"; Port() is the loopback port the server listens on.
    const ServicePages pages = ServicePages::ForHost("127.0.0.1:" + std::to_string(server.Port()));
    // name labels the case in failure output, send makes one page call and returns its answer, and
    // target is the expected request target.
    struct Case
    {
        const char* name;
        std::function<std::string()> send;
        std::string target;
    };
    // The targets show the encoding rules. Every value byte other than a letter or digit becomes
    // %XX, even '.', '-' and the '-' of -1. Each parameter ends with '&'. An '&' inside a value
    // cuts it: "a&b" sends only p2=a. A '%' in any value sends the whole query unencoded and
    // without the trailing '&'. TrackJackpotPopup is sent as pos=3.
    const Case cases[] = {
        {"log-in", [&] { return pages.Login("john doe", "p@ss", "1.2.0.7", "00-0C-29-3A-1B-FF"); },
         "/sys/dmt_login.jsp?un=john%20doe&pw=p%40ss&v=1%2E2%2E0%2E7&mac=00%2D0C%2D29%2D3A%2D1B%2DFF&"},
        {"first run log-in", [&] { return pages.Login("", "", "1.0.0.1", "noMAC"); },
         "/sys/dmt_login.jsp?un=&pw=&v=1%2E0%2E0%2E1&mac=noMAC&"},
        {"create account", [&] { return pages.CreateAccount("ann", "se cret", "ann@x.test"); },
         "/sys/dmt_client.jsp?ac=N&p1=ann&p2=se%20cret&p3=ann%40x%2Etest&"},
        {"change password", [&] { return pages.ChangePassword("42", "new-pw", "old pw"); },
         "/sys/dmt_client.jsp?ac=P&p1=42&p2=new%2Dpw&p3=old%20pw&"},
        {"ampersand cuts a value", [&] { return pages.ChangePassword("42", "a&b", "old"); },
         "/sys/dmt_client.jsp?ac=P&p1=42&p2=a&p3=old&"},
        {"percent disables encoding", [&] { return pages.ChangePassword("42", "100%", "old"); },
         "/sys/dmt_client.jsp?ac=P&p1=42&p2=100%&p3=old"},
        {"sites", [&] { return pages.FetchSites(); }, "/sys/dmt_sponsor.jsp"},
        {"contact search", [&] { return pages.SearchContacts("a"); }, "/sys/dmt_contact.jsp?s=a&"},
        {"invitation", [&] { return pages.SendInvitation("f@x.test", "42", "Mary Ann", "Bob"); },
         "/sys/dmt_invite.jsp?email=f%40x%2Etest&uid=42&to=Mary%20Ann&from=Bob&"},
        {"alerts", [&] { return pages.FetchAlerts(); }, "/sys/dmt_alert.jsp"},
        {"first system message poll", [&] { return pages.FetchSystemMessage(-1, "42"); },
         "/sys/dmt_msg.jsp?lid=%2D1&uid=42&"},
        {"later system message poll", [&] { return pages.FetchSystemMessage(17, "42"); },
         "/sys/dmt_msg.jsp?lid=17&uid=42&"},
        {"click tracking", [&] { return pages.TrackClick("site7", TrackJackpotPopup); },
         "/sys/dmt_track.jsp?site=site7&pos=3&"},
        {"message tracking", [&] { return pages.TrackMessage("12"); }, "/sys/dmt_msgtrack.jsp?id=12&"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps every request from all cases, so the count is taken before each call to
        // check only this call.
        const size_t before = server.Requests().size();
        EXPECT_EQ(c.send(), "okay");
        // ASSERT ends the test here, so back() is not compared against a request left over from an
        // earlier case.
        ASSERT_EQ(server.Requests().size(), before + 1);
        EXPECT_EQ(RequestLine(server.Requests().back()), "GET " + c.target + " HTTP/1.1");
    }
}

// A non-success status gives "!ERROR! - " plus the status line. A failed connection gives "!ERROR!
// - " with nothing after it.
TEST(ServicePages, ReturnsTheRawAnswerAndTheErrorAnswer)
{
    RawTcpServer server(RawTcpServer::Answer("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
    const ServicePages pages = ServicePages::ForHost("127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(pages.Login("a", "b", "1.0.0.1", "noMAC"), "!ERROR! - HTTP/1.1 404 Not Found");
    // Nothing is expected to listen on this port, so the connection fails.
    const ServicePages nowhere = ServicePages::ForHost("127.0.0.1:" + std::to_string(UnusedLoopbackPort()));
    EXPECT_EQ(nowhere.FetchSites(), "!ERROR! - ");
}

// Builds addresses only, with no network. Most pages sit under "/sys/", while the help page sits
// at the host root.
TEST(ServicePages, Addresses)
{
    const ServicePages pages = ServicePages::ForHost("dm.test:8080");
    EXPECT_EQ(pages.BaseUrl(), "http://dm.test:8080/sys/");
    EXPECT_EQ(pages.AlertHistoryPageUrl(), "http://dm.test:8080/sys/dmt_lastalerts.jsp");
    EXPECT_EQ(pages.HelpPageUrl(), "http://dm.test:8080/help");
    EXPECT_EQ(pages.AttentionPictureUrl(), "http://dm.test:8080/sys/logo/mess-attention.gif");
    EXPECT_EQ(pages.UpdateControlFileUrl(), "http://dm.test:8080/sys/Daubmate.INF");
    // Kept by the popup queue and sent later, so the bare address matters too.
    EXPECT_EQ(pages.TrackClickUrl("7", TrackGotoLink), "http://dm.test:8080/sys/dmt_track.jsp?site=7&pos=1");
    EXPECT_EQ(pages.TrackMessageUrl("12"), "http://dm.test:8080/sys/dmt_msgtrack.jsp?id=12");
    // A default-constructed ServicePages uses the base address that ServiceBaseUrl() gives.
    EXPECT_EQ(ServicePages().BaseUrl(), ServiceBaseUrl());
}

} // namespace
