#include "chat/IrcServerProcess.h"

#include "chat/ScriptedIrcPeer.h"
#include "server/ChatToken.h"
#include "support/RawTcpServer.h"
#include "support/StopProcess.h"

#include <arpa/inet.h>
#include <chrono>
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

IrcServerProcess::IrcServerProcess(Kind kind, std::string password) : m_password(std::move(password))
{
    m_port = UnusedLoopbackPort();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    if (kind == Kind::Ngircd)
        StartNgircd();
    else
        StartInspircd();
    WaitUntilReady();
}

IrcServerProcess::IrcServerProcess(std::string password, Tls tls) : m_password(std::move(password))
{
    m_port = UnusedLoopbackPort();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    StartNgircd(tls);
    WaitUntilReady();
}

IrcServerProcess::IrcServerProcess(TokenKey key) : m_tokenKey(std::move(key.key))
{
    m_port = UnusedLoopbackPort();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    const std::string keyFile = m_dir.File("chat-token-key");
    std::ofstream(keyFile) << m_tokenKey << "\n";
    m_process.start("bash", {QString::fromStdString(std::string(DAUBMATE_SOURCE_DIR) + "/scripts/start-ngircd.sh"),
                             "--chat-auth", DAUBMATE_BIN_DIR "/daubmate-server", QString::fromStdString(keyFile),
                             QString::fromStdString(m_dir.File("conf")), QString::number(m_port)});
    WaitUntilReady();
    // The script ends with 3 when it may not write the PAM service file.
    if (!m_ready && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 3)
        m_unavailable = Log();
}

void IrcServerProcess::WaitUntilReady()
{
    if (!m_process.waitForStarted(10000))
        return;
    m_ready = SpinUntil([&] { return m_process.state() != QProcess::Running || Accepts(m_port); }, 20000) &&
              m_process.state() == QProcess::Running;
}

std::string IrcServerProcess::PasswordFor(const std::string& userId) const
{
    if (m_tokenKey.empty())
        return m_password;
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return MakeChatToken(m_tokenKey, std::stoll(userId), now + 3600);
}

void IrcServerProcess::StartNgircd(const Tls& tls)
{
    const std::string passwordFile = m_dir.File("chat-password");
    std::ofstream(passwordFile) << m_password << "\n";
    QStringList args = {QString::fromStdString(std::string(DAUBMATE_SOURCE_DIR) + "/scripts/start-ngircd.sh")};
    if (!tls.certificate.empty())
        args << "--tls" << QString::fromStdString(tls.certificate) << QString::fromStdString(tls.key);
    args << QString::fromStdString(m_dir.File("conf")) << QString::number(m_port)
         << QString::fromStdString(passwordFile);
    m_process.start("bash", args);
}

void IrcServerProcess::StartInspircd()
{
    // Loopback only, no host-name or ident lookups, and flood limits far above what a test sends.
    const std::string config = m_dir.File("inspircd.conf");
    std::ofstream(m_dir.File("motd")) << "Welcome to the Daubmate test chat.\n";
    std::ofstream(config) << "<server name=\"daubmate.inspircd.test\" description=\"Daubmate test chat\" "
                             "network=\"DaubmateTest\">\n"
                             "<admin name=\"Daubmate tests\" nick=\"admin\" email=\"root@localhost\">\n"
                             "<bind address=\"127.0.0.1\" port=\""
                          << m_port
                          << "\" type=\"clients\">\n"
                             "<connect name=\"main\" allow=\"*\" password=\""
                          << m_password
                          << "\" timeout=\"20\" pingfreq=\"120\" hardsendq=\"1M\" softsendq=\"1M\" recvq=\"64K\" "
                             "threshold=\"1000\" commandrate=\"1000000\" fakelag=\"no\" localmax=\"1000\" "
                             "globalmax=\"1000\" maxchans=\"20\" resolvehostnames=\"no\" useident=\"no\">\n"
                             "<limits maxnick=\"31\">\n"
                             "<files motd=\""
                          << m_dir.File("motd") << "\">\n<dns server=\"127.0.0.1\" timeout=\"1\">\n";
    QStringList arguments = {"--config", QString::fromStdString(config), "--nofork", "--nopid"};
    // InspIRCd refuses to run as root unless told; the tests run as whoever builds.
    if (::geteuid() == 0)
        arguments << "--runasroot";
    m_process.start("/usr/sbin/inspircd", arguments);
}

IrcServerProcess::~IrcServerProcess()
{
    Stop();
}

const char* IrcServerProcess::Name(Kind kind)
{
    return kind == Kind::Ngircd ? "ngircd" : "inspircd";
}

std::string IrcServerProcess::Log()
{
    return m_process.readAll().toStdString();
}

void IrcServerProcess::Stop()
{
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
