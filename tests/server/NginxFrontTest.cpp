// The documented front for an open network, docs/nginx-front.conf as shipped, run by a real
// nginx in front of the real service.
#include "support/RawTcpServer.h"
#include "support/ServerProcess.h"
#include "support/StopProcess.h"
#include "support/TempDir.h"

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <pwd.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
constexpr const char* Nginx = "/usr/sbin/nginx";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// nginx in the foreground with the shipped lines in an http block like Debian's (which logs every
// request in the combined format unless a server says otherwise): SERVICE and PORT filled in,
// the logs in a folder of the test's own.
class NginxFront
{
public:
    explicit NginxFront(const std::string& service) : m_port(UnusedLoopbackPort())
    {
        std::string lines = ReadFile(DAUBMATE_SOURCE_DIR "/docs/nginx-front.conf");
        lines = Replaced(lines, "SERVICE", service);
        lines = Replaced(lines, "PORT", std::to_string(m_port));
        lines = Replaced(lines, "/var/log/nginx/", m_dir.Path() + "/");
        std::string user;
        if (::geteuid() == 0)
            user = std::string("user ") + ::getpwuid(0)->pw_name + " " + ::getgrgid(0)->gr_name + ";\n";
        std::ofstream(m_dir.File("nginx.conf"))
            << user << "worker_processes 1;\ndaemon off;\npid " << m_dir.File("nginx.pid") << ";\nerror_log "
            << m_dir.File("main-error.log") << ";\nevents { worker_connections 64; }\nhttp {\n"
            << "    access_log " << m_dir.File("access.log") << ";\n"
            << "    client_body_temp_path " << m_dir.File("body") << ";\n    proxy_temp_path " << m_dir.File("proxy")
            << ";\n    fastcgi_temp_path " << m_dir.File("fastcgi") << ";\n    uwsgi_temp_path " << m_dir.File("uwsgi")
            << ";\n    scgi_temp_path " << m_dir.File("scgi") << ";\n"
            << lines << "}\n";
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(Nginx, {"-p", QString::fromStdString(m_dir.Path()), "-e",
                                QString::fromStdString(m_dir.File("start-error.log")), "-c",
                                QString::fromStdString(m_dir.File("nginx.conf"))});
        m_process.waitForStarted();
        for (int tries = 0; tries < 200 && m_process.state() == QProcess::Running; ++tries) {
            if (httplib::Client("127.0.0.1", m_port).Get("/healthz"))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_error = "nginx did not start: " + m_process.readAll().toStdString() + Logs();
    }
    ~NginxFront() { StopProcess(m_process); }

    const std::string& Error() const { return m_error; }
    uint16_t Port() const { return m_port; }
    // Everything nginx wrote into its logs.
    std::string Logs() const
    {
        std::string all;
        for (const auto& entry : fs::directory_iterator(m_dir.Path()))
            if (entry.path().extension() == ".log")
                all += ReadFile(entry.path().string());
        return all;
    }

private:
    TempDir m_dir;
    uint16_t m_port;
    QProcess m_process;
    std::string m_error;
};

TEST(NginxFront, LogsTheServicesPagesWithoutTheirPasswords)
{
    if (!fs::exists(Nginx))
        GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh)";
    auto server = std::make_unique<ServerProcess>(DaubmateServerProgram(),
                                                  std::vector<std::string>{"--trust-proxy", "127.0.0.1"});
    ASSERT_TRUE(server->Started()) << server->Error();
    NginxFront front(server->Host());
    ASSERT_TRUE(front.Error().empty()) << front.Error();
    httplib::Client client("127.0.0.1", front.Port());
    const auto get = [&](const std::string& target) {
        const auto answer = client.Get(target.c_str());
        return answer ? std::to_string(answer->status) + " " + answer->body : std::string("no answer");
    };

    EXPECT_NE(get("/sys/dmt_login.jsp?un=demo&pw=demo123&v=1.0.0.1&mac=noMAC").find("id=\"1\""), std::string::npos);
    EXPECT_EQ(get("/sys/dmt_client.jsp?ac=N&p1=newbie&p2=first-secret&p3=newbie%40mail.example"), "200 status=\"ok\"");
    EXPECT_EQ(get("/sys/dmt_client.jsp?ac=P&p1=1&p2=second-secret&p3=demo123"), "200 status=\"ok\"");
    // The errors nginx logs of its own accord, with the request line: a service that is gone.
    server.reset();
    EXPECT_EQ(get("/sys/dmt_login.jsp?un=demo&pw=second-secret&v=1.0.0.1&mac=noMAC").substr(0, 4), "502 ");

    // nginx writes a request's line once the request is over, which may be a moment after the answer.
    std::string logs = front.Logs();
    for (int tries = 0; tries < 100 && logs.find("\" 502 ") == std::string::npos; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        logs = front.Logs();
    }
    EXPECT_NE(logs.find("\"GET /sys/dmt_login.jsp HTTP/1.1\" 200"), std::string::npos) << logs;
    EXPECT_NE(logs.find("\"GET /sys/dmt_login.jsp HTTP/1.1\" 502"), std::string::npos) << logs;
    for (const char* secret : {"demo123", "first-secret", "second-secret", "pw=", "p2="}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(logs.find(secret), std::string::npos) << logs;
    }
}

} // namespace
