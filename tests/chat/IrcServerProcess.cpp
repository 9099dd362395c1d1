/*
 * Runs a real IRC server for tests on an unused loopback port: ngircd through the project's bash
 * start script, or InspIRCd directly from a configuration written into the temporary folder. Each
 * constructor picks the port, merges the process's output channels and calls Start. Start picks
 * the launcher by m_kind and then polls until the port accepts connections. Because the port and
 * the files in m_dir persist, Start can run again after Stop or Kill and restart the same server.
 * The token constructor writes the key file before Start, since the ngircd arguments refer to it.
 * PasswordFor then signs hour-long tokens with that key.
 */
#include "chat/IrcServerProcess.h"

#include "chat/ScriptedIrcPeer.h"
#include "server/ChatToken.h"
#include "support/RawTcpServer.h"
#include "support/StopProcess.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool Accepts(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

IrcServerProcess::IrcServerProcess(Kind kind, std::string password, Options options)
    : m_kind(kind), m_password(std::move(password)), m_options(std::move(options))
{
    // The port is chosen only here, not in Start, so a restart after Stop or Kill listens on the
    // same port.
    m_port = UnusedLoopbackPort();
    // Merged channels let Log return stdout and stderr together, in the order the server wrote
    // them.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    Start();
}

IrcServerProcess::IrcServerProcess(std::string password, Tls tls)
    : m_password(std::move(password)), m_tls(std::move(tls))
{
    m_port = UnusedLoopbackPort();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    Start();
}

IrcServerProcess::IrcServerProcess(TokenKey key, Options options)
    : m_tokenKey(std::move(key.key)), m_options(std::move(options))
{
    m_port = UnusedLoopbackPort();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Written before Start because StartNgircd passes this file's path to the start script with
    // --chat-auth.
    std::ofstream(m_dir.File("chat-token-key")) << m_tokenKey << "\n";
    Start();
    // The script ends with 3 when it may not write the PAM service file.
    if (!m_ready && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 3)
        m_unavailable = Log();
}

void IrcServerProcess::Start()
{
    // Reset first so that a restart which fails leaves Ready() false instead of keeping the
    // earlier run's true.
    m_ready = false;
    if (m_kind == Kind::Inspircd)
        StartInspircd();
    else
        StartNgircd();
    WaitUntilReady();
}

void IrcServerProcess::WaitUntilReady()
{
    // If the process never starts within 10 s, m_ready stays false from Start.
    if (!m_process.waitForStarted(10000))
        return;
    // The wait ends early if the process exits, so a crashing server is not polled for the full 20
    // s. The second test then counts an exited process as not ready even though the predicate
    // returned true.
    m_ready = SpinUntil([&] { return m_process.state() != QProcess::Running || Accepts(m_port); }, 20000) &&
              m_process.state() == QProcess::Running;
}

std::string IrcServerProcess::PasswordFor(const std::string& userId) const
{
    // Shared-password servers give every user the same password, and userId is not parsed.
    if (m_tokenKey.empty())
        return m_password;
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // userId must be a decimal number, because std::stoll throws on anything else. The expiry is
    // one hour ahead: at now = 1000 the token carries 4600.
    return MakeChatToken(m_tokenKey, std::stoll(userId), now + 3600);
}

std::string IrcServerProcess::ExpiredTokenFor(const std::string& userId) const
{
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The token's expiry is 60 seconds before now, for example 940 at now = 1000.
    return MakeChatToken(m_tokenKey, std::stoll(userId), now - 60);
}

void IrcServerProcess::StartNgircd()
{
    // The script path is fixed at build time from the source directory. It becomes bash's first
    // argument at the start call.
    QStringList args = {QString::fromStdString(std::string(DAUBMATE_SOURCE_DIR) + "/scripts/start-ngircd.sh")};
    if (!m_tls.certificate.empty())
        args << "--tls" << QString::fromStdString(m_tls.certificate) << QString::fromStdString(m_tls.key);
    if (m_options.pingTimeout > 0)
        args << "--ping-timeout" << QString::number(m_options.pingTimeout);
    if (!m_options.name.empty())
        args << "--name" << QString::fromStdString(m_options.name);
    if (!m_options.peers.empty()) {
        const std::string linkPasswordFile = m_dir.File("link-password");
        std::ofstream(linkPasswordFile) << m_options.linkPassword << "\n";
        args << "--link-password-file" << QString::fromStdString(linkPasswordFile);
        for (const std::string& peer : m_options.peers)
            args << "--peer" << QString::fromStdString(peer);
    }
    if (!m_tokenKey.empty()) {
        args << "--chat-auth" << DAUBMATE_BIN_DIR "/daubmate-server"
             << QString::fromStdString(m_dir.File("chat-token-key"));
    }
    // The configuration folder and the port follow all of the optional flags.
    args << QString::fromStdString(m_dir.File("conf")) << QString::number(m_port);
    // Only shared-password servers get a password file; token servers were given the key file
    // through --chat-auth instead.
    if (m_tokenKey.empty()) {
        const std::string passwordFile = m_dir.File("chat-password");
        std::ofstream(passwordFile) << m_password << "\n";
        args << QString::fromStdString(passwordFile);
    }
    m_process.start("bash", args);
}

void IrcServerProcess::StartInspircd()
{
    // Loopback only, no host-name or ident lookups, and flood limits far above what a test sends.
    // The common channel is made at start (permchannels) and has no operator, as with ngircd.
    const std::string config = m_dir.File("inspircd.conf");
    // A pingTimeout of 0 means the default, which here is written out as a pingfreq of 120
    // seconds.
    const int pingFrequency = m_options.pingTimeout > 0 ? m_options.pingTimeout : 120;
    std::ofstream(m_dir.File("motd")) << "Welcome to the Daubmate test chat.\n";
    std::ofstream(config) << "<server name=\"daubmate.inspircd.test\" description=\"Daubmate test chat\" "
                             "network=\"DaubmateTest\">\n"
                             "<admin name=\"Daubmate tests\" nick=\"admin\" email=\"root@localhost\">\n"
                             "<bind address=\"127.0.0.1\" port=\""
                          << m_port
                          << "\" type=\"clients\">\n"
                             "<connect name=\"main\" allow=\"*\" password=\""
                          << m_password << "\" timeout=\"20\" pingfreq=\"" << pingFrequency
                          << "\" hardsendq=\"1M\" softsendq=\"1M\" recvq=\"64K\" "
                             "threshold=\"1000\" commandrate=\"1000000\" fakelag=\"no\" localmax=\"1000\" "
                             "globalmax=\"1000\" maxchans=\"20\" resolvehostnames=\"no\" useident=\"no\">\n"
                             "<limits maxnick=\"31\">\n"
                             "<module name=\"permchannels\">\n<module name=\"nokicks\">\n"
                             "<permchannels channel=\"#daubmate\" modes=\"ntPQ\" topic=\"Daubmate\">\n"
                             "<files motd=\""
                          << m_dir.File("motd") << "\">\n<dns server=\"127.0.0.1\" timeout=\"1\">\n";
    // --nofork keeps InspIRCd in the foreground as this QProcess's own process, so its state and
    // exit can be tracked, and Kill can signal it directly.
    QStringList arguments = {"--config", QString::fromStdString(config), "--nofork", "--nopid"};
    // InspIRCd refuses to run as root unless told; the tests run as whoever builds.
    if (::geteuid() == 0)
        arguments << "--runasroot";
    m_process.start("/usr/sbin/inspircd", arguments);
}

IrcServerProcess::~IrcServerProcess()
{
    // Stop is called on destruction, so a test never leaves a server process behind.
    Stop();
}

const char* IrcServerProcess::Name(Kind kind)
{
    // Any kind other than Ngircd yields "inspircd".
    return kind == Kind::Ngircd ? "ngircd" : "inspircd";
}

std::string IrcServerProcess::Log()
{
    // readAll consumes what it returns, so successive calls each give only the output produced
    // since the previous call.
    return m_process.readAll().toStdString();
}

void IrcServerProcess::Stop()
{
    StopProcess(m_process);
}

void IrcServerProcess::Kill()
{
    // ngircd runs as the start script's child; InspIRCd is the process itself.
    pid_t server = static_cast<pid_t>(m_process.processId());
    if (m_kind == Kind::Ngircd) {
        // This /proc file lists the script's child processes; the first one listed is the server
        // that receives the signal.
        std::ifstream children("/proc/" + std::to_string(server) + "/task/" + std::to_string(server) + "/children");
        pid_t child = 0;
        // If the file is missing or empty, child stays 0 and no signal is sent.
        children >> child;
        server = child;
    }
    // The guard matters because kill with pid 0 would signal the whole process group, including
    // the test runner.
    if (server > 0)
        ::kill(server, SIGKILL);
    // This waits for the script or server to end before StopProcess cleans up the QProcess.
    m_process.waitForFinished(10000);
    StopProcess(m_process);
}

std::string IrcServerProcess::RandomPassword()
{
    std::random_device random;
    std::string password;
    for (int i = 0; i < 24; ++i)
        password += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    return password;
}
