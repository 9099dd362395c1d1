#include "platform/Processes.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

long CurrentProcessId()
{
    return static_cast<long>(::getpid());
}

bool ProcessIsRunning(long pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

std::string CurrentUserKey()
{
    return std::to_string(::getuid());
}

bool RunningAsSuperuser()
{
    return ::geteuid() == 0;
}

bool StartDetachedProgram(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The failure of exec comes back through a pipe that exec closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    // Two forks and a session of its own: the program is nobody's child to wait for, and no
    // signal to this process's group reaches it.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
            ::execvp(program.c_str(), argv.data());
            const int error = errno;
            [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    int error = child < 0 ? errno : 0;
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
        if (::read(report[0], &error, sizeof error) != sizeof error)
            error = 0;
    }
    ::close(report[0]);
    return error == 0;
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::string ExecutableFileName(const std::string& name)
{
    return name;
}

bool RunningProgramFilesAreLocked()
{
    return false;
}
