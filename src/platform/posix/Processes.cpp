#include "platform/Processes.h"

#include <cerrno>
#include <csignal>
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
