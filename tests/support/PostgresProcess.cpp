/*
 * Starts a PostgreSQL cluster by running scripts/start-postgres.sh under bash with --no-fsync and
 * a pg folder in a temporary directory, then reads the script's standard output through a pipe
 * until a line ends, the pipe closes or 60 s pass. A failure is kept as text in m_unavailable
 * rather than thrown; the destructor sends SIGTERM to the script and reaps it.
 */
#include "support/PostgresProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawnp is handed this environment for the child.
extern char** environ;

namespace {
// initdb and the first start take a few seconds; the margin is for loaded machines.
constexpr auto StartTimeout = std::chrono::seconds(60);
} // namespace

PostgresProcess::PostgresProcess()
{
    // Run as root, the cluster belongs to the postgres account, which must reach its folder.
    std::filesystem::permissions(m_dir.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the child, except the write end that dup2 places on
    // its standard output.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        m_unavailable = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string script = std::string(DAUBMATE_SOURCE_DIR) + "/scripts/start-postgres.sh";
    const std::string folder = m_dir.File("pg");
    char* const argv[] = {const_cast<char*>("bash"), const_cast<char*>(script.c_str()), const_cast<char*>("--no-fsync"),
                          const_cast<char*>(folder.c_str()), nullptr};
    const int spawned = posix_spawnp(&m_pid, "bash", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        m_pid = -1;
        ::close(out[0]);
        m_unavailable = "cannot run bash";
        return;
    }
    // The script prints the address once the server answers, or ends.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
    // Stops at the first newline; only the start of what was read is checked.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{out[0], POLLIN, 0};
        // Polls in 200 ms slices so the deadline is checked even while the script is silent.
        if (::poll(&ready, 1, 200) <= 0)
            continue;
        char buffer[256];
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        // End of file or a read error: the script ended without printing.
        if (got <= 0)
            break;
        line.append(buffer, static_cast<size_t>(got));
    }
    ::close(out[0]);
    if (!line.starts_with("postgresql://"))
        m_unavailable = "scripts/start-postgres.sh did not start PostgreSQL (see its error output)";
}

PostgresProcess::~PostgresProcess()
{
    // m_pid is -1 when the pipe or the spawn failed.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    // Retries a waitpid interrupted by a signal, so the script is always reaped.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
}

PostgresProcess& PostgresProcess::Shared()
{
    // Function-local static: started on the first call and stopped at program exit.
    static PostgresProcess shared;
    return shared;
}

std::string PostgresProcess::Url(const std::string& database) const
{
    // The socket folder goes in as host, so the connection never uses TCP.
    return "postgresql:///" + database + "?host=" + m_dir.File("pg") + "&user=daubmate";
}
