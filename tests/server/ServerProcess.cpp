#include "ServerProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn so the server gets the same environment variables as the test program.
extern char** environ;

namespace {
const std::string ServerProgram = std::string(DAUBMATE_BIN_DIR) + "/daubmate-server";

// mkstemp swaps the six X characters for unique ones and creates the file, which reserves the
// name. The descriptor is closed at once and the path is returned, so the caller reopens the file
// by name and must remove it.
std::string TempFileName(const char* stem)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("cannot create a temporary file");
    ::close(fd);
    return pattern;
}

// Reads the whole file as raw bytes; if the file cannot be opened, the stream fails and the result
// is an empty string.
std::string ReadFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The caller's args become argv[1] onward after the program path. stdout goes to stdoutFd when it
// is 0 or more, and otherwise to stdoutFile.
pid_t Spawn(const std::vector<std::string>& args, int stdoutFd, const std::string& stdoutFile,
            const std::string& stderrFile)
{
    std::vector<std::string> argvText = {ServerProgram};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers point into the strings in argvText, which is not resized after this point, so
    // they stay valid through posix_spawn.
    for (std::string& arg : argvText)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With stdin on /dev/null, a child that reads its input sees end of file at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_TRUNC, 0600);
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno. The file actions are destroyed
    // before the result is checked, so they are released on both paths.
    const int rc = posix_spawn(&pid, ServerProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + ServerProgram);
    return pid;
}
} // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& args)
{
    // The stderr file has to exist before Spawn, because the child opens it without O_CREAT.
    m_stderrFile = TempFileName("daubmate-server-err");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create a pipe");
    // If Spawn throws, both pipe ends are closed before rethrowing, so a failed start leaves no
    // open descriptors.
    try {
        m_pid = Spawn(args, fds[1], "", m_stderrFile);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[1]);
    m_stdout = fds[0];

    // Wait for the first line; the deadline only guards against a server that never starts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // One read can return more than the first line; the extra text stays in m_stdoutText and
    // appears later in StopAndCollectOutput.
    while (m_stdoutText.find('\n') == std::string::npos) {
        // The time left is worked out again on each pass, so all the waits together end at the
        // 60-second deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pfd{m_stdout, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::read(m_stdout, buffer, sizeof buffer);
        // A return of 0 means the child closed its stdout, for example by exiting before printing
        // its line.
        if (n <= 0)
            break;
        m_stdoutText.append(buffer, static_cast<size_t>(n));
    }
    const std::string prefix = "listening on 127.0.0.1:";
    const size_t end = m_stdoutText.find('\n');
    if (end == std::string::npos || !m_stdoutText.starts_with(prefix)) {
        const std::string output = StopAndCollectOutput();
        throw std::runtime_error("daubmate-server did not start: " + output);
    }
    m_port = static_cast<uint16_t>(std::stoi(m_stdoutText.substr(prefix.size(), end - prefix.size())));
}

ServerProcess::~ServerProcess()
{
    Stop();
    std::error_code ec;
    // This overload reports errors through ec instead of throwing, so the destructor does not
    // throw when the file is already gone.
    std::filesystem::remove(m_stderrFile, ec);
}

void ServerProcess::Stop()
{
    // m_pid is reset to -1 below, so calling Stop again does not signal or wait a second time.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // A child that exits normally gives its own code. A child killed by a signal gives 128
        // plus the signal number: 143 when SIGTERM (15) is not handled.
        m_exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m_pid = -1;
    }
    if (m_stdout >= 0) {
        char buffer[4096];
        ssize_t n;
        // The child has been reaped by now, so this loop only drains what is left in the pipe and
        // stops at end of file.
        while ((n = ::read(m_stdout, buffer, sizeof buffer)) > 0)
            m_stdoutText.append(buffer, static_cast<size_t>(n));
        ::close(m_stdout);
        m_stdout = -1;
    }
}

std::string ServerProcess::StopAndCollectOutput()
{
    Stop();
    // The stdout text comes first, followed by the whole stderr file.
    return m_stdoutText + ReadFile(m_stderrFile);
}

ProgramResult RunServerProgram(const std::vector<std::string>& args)
{
    // Both outputs go to files, so nothing has to read from the child while it runs.
    const std::string outFile = TempFileName("daubmate-admin-out");
    const std::string errFile = TempFileName("daubmate-admin-err");
    ProgramResult result;
    const pid_t pid = Spawn(args, -1, outFile, errFile);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1 here, unlike ServerProcess, which reports 128 plus the
    // signal number.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return result;
}
