/*
 * Starts the server program as a child process and reads its standard output line by line until a
 * "listening on" line gives the port, plus the console's line when "--console-port" was passed;
 * any failure leaves a reason in m_error and a zero port. Admin commands run as separate short
 * processes on the same database file. Signal, WaitForExit and StopAndCollectOutput all act on the
 * one server process, and the last two record its exit code, -1 when it did not end normally.
 */
#include "support/ServerProcess.h"

#include "support/StopProcess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <algorithm>
#include <csignal>

namespace {
#ifdef _WIN32
constexpr bool IsWindowsBuild = true;
#else
constexpr bool IsWindowsBuild = false;
#endif
// Seeding and binding take well under a second; the margin is for loaded machines.
constexpr int StartTimeoutMs = 30000;

// Each argument is taken as UTF-8 text.
QStringList ToArguments(const std::vector<std::string>& args)
{
    QStringList list;
    for (const std::string& arg : args)
        list << QString::fromStdString(arg);
    return list;
}
} // namespace

// The default database lives in m_folder, which is declared before m_database and so already
// exists when this initializer runs.
ServerProcess::ServerProcess(std::string program, std::vector<std::string> extraArgs, std::string database)
    : m_program(std::move(program)), m_database(database.empty() ? m_folder.File("service.db") : std::move(database))
{
    // A Windows test cannot see the host's files: the broker says when the program is missing.
    if (!IsWindowsBuild && !QFileInfo(QString::fromStdString(m_program)).isExecutable()) {
        // The process is never started here, so the port stays 0 and the destructor's StopProcess
        // finds nothing running.
        m_error = m_program + " is not built";
        return;
    }
    // "--db" always comes first; extraArgs cannot remove it, only add a later one.
    std::vector<std::string> args = {"--db", DatabasePath()};
    // A free loopback port, demo data, fast hashing and the service's own data folder, unless the
    // caller says otherwise.
    for (const auto& [option, value] :
         {std::pair{"--port", "0"}, std::pair{"--host", "127.0.0.1"}, std::pair{"--seed", "demo"},
          std::pair{"--hash-cost", "min"}, std::pair{"--data-dir", DAUBMATE_SERVER_DATA_DIR}}) {
        // Only an exact option word suppresses a default: extraArgs {"--port", "8080"} drops
        // "--port 0", while a single "--port=8080" would not.
        if (std::find(extraArgs.begin(), extraArgs.end(), option) == extraArgs.end())
            args.insert(args.end(), {option, value});
    }
    // The caller's arguments follow the defaults, in their given order.
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // Keeping stderr apart means the address search reads only stdout, and the failure message
    // below can quote stderr alone.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QString::fromStdString(m_program), ToArguments(args));
    // Fails when the program cannot be executed at all.
    if (!m_process.waitForStarted(StartTimeoutMs)) {
        m_error = "cannot start " + m_program + ": " + m_process.errorString().toStdString();
        return;
    }
    // "listening on HOST:PORT"; whatever the host, the server is reached on loopback. The
    // console's line follows when the console is on.
    const bool console = std::find(extraArgs.begin(), extraArgs.end(), "--console-port") != extraArgs.end();
    const QByteArray marker = "listening on ";
    const QByteArray consoleMarker = "console listening on ";
    QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            const bool isConsole = line.startsWith(consoleMarker);
            if (!isConsole && !line.startsWith(marker))
                continue;
            bool ok = false;
            const uint port = line.mid(line.lastIndexOf(':') + 1).toUInt(&ok);
            if (!ok || port == 0 || port > 65535) {
                m_error = "unexpected address line: " + line.toStdString();
                // Clearing the port makes Started() false even if a good main line came earlier.
                m_port = 0;
                return;
            }
            (isConsole ? m_consolePort : m_port) = static_cast<uint16_t>(port);
            // Without a console, the first address line ends the wait; with one, waiting goes on
            // until the console's line has been read too.
            if (!console || m_consolePort != 0)
                return;
        }
        // Stops waiting once the server has exited or no more output comes before the shared
        // deadline.
        if (m_process.state() != QProcess::Running ||
            !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
    }
    // Whatever the server wrote to stderr by now goes into the reason.
    m_error = "the server did not report its address; it said: " + m_process.readAllStandardError().toStdString();
}

ServerProcess::~ServerProcess()
{
    // Terminates first and kills only if the server has not ended within the wait.
    StopProcess(m_process);
}

std::string ServerProcess::Host() const
{
    // Always loopback, whatever "--host" the server was given.
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string ServerProcess::BaseUrl() const
{
    return "http://" + Host() + "/sys/";
}

std::string ServerProcess::Admin(const std::vector<std::string>& args) const
{
    return RunAdmin(args).out;
}

ServerProcess::AdminResult ServerProcess::RunAdmin(const std::vector<std::string>& args) const
{
    // The admin command gets the same database, so it sees and changes the server's data.
    std::vector<std::string> all = {"admin", "--db", DatabasePath()};
    all.insert(all.end(), args.begin(), args.end());
    HostProcess admin;
    admin.start(QString::fromStdString(m_program), ToArguments(all));
    if (!admin.waitForFinished(StartTimeoutMs))
        return {};
    return {admin.exitStatus() == QProcess::NormalExit ? admin.exitCode() : -1,
            admin.readAllStandardOutput().toStdString(), admin.readAllStandardError().toStdString()};
}

void ServerProcess::Signal(int signal)
{
    // processId() is 0 for a process that is not running, and kill with pid 0 would signal the
    // test's own process group.
    if (m_process.state() == QProcess::NotRunning)
        return;
#ifdef _WIN32
    m_process.sendSignal(signal);
#else
    ::kill(static_cast<pid_t>(m_process.processId()), signal);
#endif
}

bool ServerProcess::WaitForExit(int ms)
{
    // A server that has already ended counts as exited at once.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(ms))
        return false;
    m_exitCode = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    return true;
}

std::string ServerProcess::StopAndCollectOutput()
{
    // Asking it to terminate first lets a clean shutdown report exit code 0.
    StopProcess(m_process);
    m_exitCode = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    // The two streams are joined whole, not interleaved as written.
    return m_process.readAllStandardOutput().toStdString() + m_process.readAllStandardError().toStdString();
}
