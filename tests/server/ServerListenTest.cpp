// Binding the service's port: a restart right after another program's connections, and the
// reason when the port cannot be had.
#include "service/HttpTransport.h"
#include "support/RawTcpServer.h"
#include "support/ServerProcess.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listener on a free loopback port, as a program that sets no socket options opens one.
class PlainListener
{
public:
    // Binds port 0 on loopback so the system picks a free port, then reads that port back with
    // getsockname. If any step fails, Port() stays 0, which the test checks.
    PlainListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_fd, 4) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    // Closing the descriptor frees the port when the listener goes out of scope.
    ~PlainListener() { ::close(m_fd); }
    uint16_t Port() const { return m_port; }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

TEST(ServerListenTest, StartsAtOnceOnAPortWhoseEarlierConnectionsWait)
{
    uint16_t port = 0;
    {
        // Answering and closing first leaves each of its connections in TIME-WAIT on this port.
        RawTcpServer earlier(RawTcpServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
        port = earlier.Port();
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(HttpGetText(earlier.Url("/")), "ok");
    }
    // The server must start on that same port at once, even with the earlier connections still in
    // TIME-WAIT, and then answer the sponsor page normally.
    ServerProcess server(DaubmateServerProgram(), {"--port", std::to_string(port)});
    ASSERT_TRUE(server.Started()) << server.Error();
    EXPECT_EQ(server.Port(), port);
    EXPECT_FALSE(IsErrorAnswer(HttpGetText(server.BaseUrl() + "dmt_sponsor.jsp")));
}

TEST(ServerListenTest, ABindFailureSaysWhyWithoutTheUsageText)
{
    PlainListener busy;
    ASSERT_NE(busy.Port(), 0);
    ServerProcess first(DaubmateServerProgram());
    ASSERT_TRUE(first.Started()) << first.Error();
    struct Row
    {
        const char* name;
        std::vector<std::string> args;
        const char* reason;
    };
    // Two ports are already taken, one by a plain listener and one by a running server, and the
    // third case uses a documentation-range address that no interface holds. Each second server
    // must fail with "cannot listen on" and the system's reason, and must not print the usage
    // text.
    const Row rows[] = {
        {"port held by another program", {"--port", std::to_string(busy.Port())}, "Address already in use"},
        {"port held by another service", {"--port", std::to_string(first.Port())}, "Address already in use"},
        {"address of no local interface", {"--host", "192.0.2.1"}, "Cannot assign requested address"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ServerProcess second(DaubmateServerProgram(), row.args);
        EXPECT_FALSE(second.Started());
        EXPECT_NE(second.Error().find("daubmate-server: cannot listen on "), std::string::npos) << second.Error();
        EXPECT_NE(second.Error().find(row.reason), std::string::npos) << second.Error();
        EXPECT_EQ(second.Error().find("usage:"), std::string::npos) << second.Error();
    }
}

} // namespace
