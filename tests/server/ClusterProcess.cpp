/*
 * Starts the cluster script in a process group of its own, then reads its output line by line. It
 * stops reading when the script reports ready, when the script exits or when a 90-second deadline
 * passes. Along the way it records the database URL, chat ports, instances and balancer address
 * that the lines name. Admin runs the server's admin command against that database, Log reads the
 * part logs from the temporary folder, and StopGroup or the destructor end the script.
 */
#include "server/ClusterProcess.h"

#include "support/RawTcpServer.h"
#include "support/StopProcess.h"

#include <QDeadlineTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {
// initdb, two chat servers and two instances; the margin is for loaded machines.
constexpr int StartTimeoutMs = 90000;
} // namespace

ClusterProcess::ClusterProcess(const std::string& folder, const std::vector<std::string>& serviceOptions)
{
    // Run as root, the database belongs to the postgres account, which must reach its folder.
    std::filesystem::permissions(m_dir.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    const std::string port = std::to_string(UnusedLoopbackPort());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // setpgid(0, 0) in the child makes the script the leader of a new group whose id is its pid,
    // which lets StopGroup reach everything the script started by signalling -pid.
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
    // The state folder is the caller's one, kept across runs, or one inside this object's
    // temporary folder.
    QStringList args = {DAUBMATE_SOURCE_DIR "/scripts/start-cluster.sh",
                        "--port",
                        QString::fromStdString(port),
                        "--dir",
                        QString::fromStdString(folder.empty() ? m_dir.File("cluster") : folder),
                        "--build",
                        DAUBMATE_BIN_DIR "/..",
                        "--"};
    for (const std::string& option : serviceOptions)
        args << QString::fromStdString(option);
    m_process.start("bash", args);
    m_process.waitForStarted(StartTimeoutMs);
    QDeadlineTimer deadline(StartTimeoutMs);
    // Lines are read by their first word: "database <url>", "chat <name> <port>", "instance
    // <number> <address> <pid>", "balancer <host:port>" and "ready". Any other line is ignored.
    while (!m_ready && !deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            std::istringstream line(m_process.readLine().trimmed().toStdString());
            std::string word;
            line >> word;
            if (word == "database") {
                line >> m_database;
            } else if (word == "chat") {
                std::string name;
                int chatPort = 0;
                line >> name >> chatPort;
                m_chatPorts.push_back(static_cast<uint16_t>(chatPort));
            } else if (word == "instance") {
                Instance instance;
                int number = 0;
                // The number is read only to get past it; instances are kept in the order they are
                // reported.
                line >> number >> instance.address >> instance.pid;
                m_instances.push_back(instance);
            } else if (word == "balancer") {
                line >> m_balancer;
            } else if (word == "ready") {
                m_ready = true;
            }
        }
        // A script that exits before reporting ready ends the wait at once, instead of running out
        // the deadline.
        if (m_ready || m_process.state() != QProcess::Running)
            break;
        // Waits at most half a second at a time, so the deadline and the script's state are
        // checked again often.
        m_process.waitForReadyRead(500);
    }
    // The error stream is read only on failure, to give the reason.
    if (!m_ready)
        m_error = "the cluster did not start: " + m_process.readAllStandardError().toStdString();
}

bool ClusterProcess::StopGroup(int signal, int ms)
{
    // A script that has already ended counts as stopped.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    ::kill(-static_cast<pid_t>(m_process.processId()), signal);
    return m_process.waitForFinished(ms);
}

ClusterProcess::~ClusterProcess()
{
    StopProcess(m_process);
}

std::string ClusterProcess::Admin(const std::vector<std::string>& args) const
{
    QStringList arguments = {"admin", "--db", QString::fromStdString(m_database)};
    for (const std::string& arg : args)
        arguments << QString::fromStdString(arg);
    QProcess admin;
    admin.start(DAUBMATE_BIN_DIR "/daubmate-server", arguments);
    if (!admin.waitForFinished(30000) || admin.exitCode() != 0)
        return "exit " + std::to_string(admin.exitCode()) + ": " + admin.readAllStandardError().toStdString();
    return admin.readAllStandardOutput().toStdString();
}

std::string ClusterProcess::Log(const std::string& part) const
{
    // Binary mode keeps the log byte for byte; a log that does not exist yet gives an empty
    // string.
    std::ifstream in(m_dir.File("cluster/logs/" + part + ".log"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
