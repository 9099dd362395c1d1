// The service pages over HTTPS against the reference service with the test CA: the same requests
// inside TLS, and every certificate problem an error, never a second try in the clear.
#include "service/HttpClient.h"
#include "service/ServiceAnswers.h"
#include "service/ServicePages.h"
#include "support/RawTcpServer.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestCa.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

// Sets 10 s deadlines and trusts the given CA file. An empty string leaves the system's store in
// use, as the first certificate row below relies on.
NetSettings Trusting(const std::string& caFile)
{
    NetSettings net;
    net.connectTimeout = 10s;
    net.idleTimeout = 10s;
    net.caFile = caFile;
    return net;
}

// Starts the reference server with the test CA's certificate and key. For each host it checks that
// ServicePages builds https URLs, that the directory and login answers read, and that a picture
// downloads within the page's picture limits.
TEST(HttpsService, PagesAndPicturesOverTlsWithTheTestCa)
{
    const TestCa ca;
    ASSERT_TRUE(ca.Made()) << ca.Error();
    ServerProcess server(DaubmateServerProgram(), {"--tls-cert", ca.ServerCertificate(), "--tls-key", ca.ServerKey()});
    ASSERT_TRUE(server.Started()) << server.Error();
    const std::string port = std::to_string(server.Port());

    // The connection must validate for both the address and the name, so the test expects the
    // server certificate to cover both.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        const ServicePages pages = ServicePages::ForHost("https://" + host + ":" + port, Trusting(ca.CaFile()));
        EXPECT_EQ(pages.BaseUrl(), "https://" + host + ":" + port + "/sys/");
        EXPECT_EQ(pages.HelpPageUrl(), "https://" + host + ":" + port + "/help");
        const auto sites = ReadSiteDirectory(pages.FetchSites());
        ASSERT_TRUE(sites);
        EXPECT_FALSE(sites->empty());
        const auto login = ReadLoginAnswer(pages.Login("demo", "demo123", "1.0.0.1", "noMAC"));
        ASSERT_TRUE(login);
        EXPECT_FALSE(login->Refused());
        TempDir folder;
        EXPECT_TRUE(HttpDownloadFile(pages.AttentionPictureUrl(), folder.File("a.gif"),
                                     pages.Limits(ServicePages::PictureBytes)));
        EXPECT_GT(std::filesystem::file_size(folder.File("a.gif")), 0u);
    }
}

// Each row must fail two ways: FetchSites returns the bare error text, and HttpClient reports
// NetFailure::Tls.
TEST(HttpsService, EveryCertificateProblemIsAnError)
{
    TestCa ca;
    ASSERT_TRUE(ca.Made()) << ca.Error();
    ASSERT_TRUE(ca.MakeCertificateForAnotherName()) << ca.Error();
    ServerProcess good(DaubmateServerProgram(), {"--tls-cert", ca.ServerCertificate(), "--tls-key", ca.ServerKey()});
    ServerProcess misnamed(DaubmateServerProgram(), {"--tls-cert", ca.OtherCertificate(), "--tls-key", ca.OtherKey()});
    ASSERT_TRUE(good.Started()) << good.Error();
    ASSERT_TRUE(misnamed.Started()) << misnamed.Error();
    // A plain HTTP service where TLS is expected, answering whatever comes: it must see no
    // request in the clear.
    RawTcpServer plain([](const std::string& received, const RawTcpServer::Connection& c) {
        // Answers 400 to any bytes, so a client that fell back to plain HTTP would get an answer
        // instead of a TLS failure.
        return !received.empty() && c.Send("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    });

    struct Row
    {
        const char* name;
        std::string host;
        std::string caFile;
        NetFailure failure;
    } rows[] = {
        {"the system's store does not know the test CA", good.Host(), "", NetFailure::Tls},
        {"a certificate for another name", misnamed.Host(), ca.OtherCertificate(), NetFailure::Tls},
        {"a plain service", "127.0.0.1:" + std::to_string(plain.Port()), ca.CaFile(), NetFailure::Tls},
        {"a CA file that is not there", good.Host(), ca.CaFile() + ".missing", NetFailure::Tls},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ServicePages pages = ServicePages::ForHost("https://" + row.host, Trusting(row.caFile));
        EXPECT_EQ(pages.FetchSites(), "!ERROR! - ");
        HttpRequestOptions options;
        options.net = Trusting(row.caFile);
        const HttpResult result = HttpClient(options).Get(pages.FetchSitesUrl(), {});
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure, row.failure) << result.error;
    }
    // A TLS handshake does not start with the text "GET ", so any received data holding it is a
    // request sent in the clear.
    for (const std::string& received : plain.Requests())
        EXPECT_EQ(received.find("GET "), std::string::npos) << "a request went out in the clear";
}

// For the same address, the http and https request bytes must be identical, port 8443 in Host
// included; TLS only wraps them.
TEST(HttpsService, TheRequestInsideTlsIsTheSameRequest)
{
    HttpClient client;
    const auto plain = client.RequestBytes("http://h:8443/sys/dmt_alert.jsp");
    const auto secure = client.RequestBytes("https://h:8443/sys/dmt_alert.jsp");
    ASSERT_TRUE(plain && secure);
    EXPECT_EQ(*secure, *plain);
}
} // namespace
