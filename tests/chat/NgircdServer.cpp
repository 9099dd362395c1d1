/*
 * Runs an IRC server process for chat tests through the project's start script, then waits until
 * its loopback port takes connections. The constructor writes the password into a file in the
 * object's temporary folder, picks a free port, and passes the config path, port and password file
 * to the script. Stop, which the destructor also runs, ends the process.
 */
#include "chat/NgircdServer.h"

#include "chat/ScriptedIrcPeer.h"
#include "support/RawTcpServer.h"

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool Accepts(uint16_t port)
{
    // Connects once and closes at once; success means something is listening on the port.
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

NgircdServer::NgircdServer(std::string password) : m_password(std::move(password))
{
    const std::string passwordFile = m_dir.File("chat-password");
    std::ofstream(passwordFile) << m_password << "\n";
    m_port = UnusedLoopbackPort();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start("bash", {QString::fromStdString(std::string(DAUBMATE_SOURCE_DIR) + "/scripts/start-ngircd.sh"),
                             QString::fromStdString(m_dir.File("conf")), QString::number(m_port),
                             QString::fromStdString(passwordFile)});
    if (!m_process.waitForStarted(10000))
        return;
    // Polls every few milliseconds for up to 20 seconds. A script that exits stops the wait early,
    // and the final state check makes that case false.
    m_ready = SpinUntil([&] { return m_process.state() != QProcess::Running || Accepts(m_port); }, 20000) &&
              m_process.state() == QProcess::Running;
}

NgircdServer::~NgircdServer()
{
    Stop();
}

std::string NgircdServer::Log()
{
    // Returns only the output gathered since the previous call, with stdout and stderr merged.
    return m_process.readAll().toStdString();
}

void NgircdServer::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::string NgircdServer::RandomPassword()
{
    std::random_device random;
    std::string password;
    for (int i = 0; i < 24; ++i)
        password += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    return password;
}
