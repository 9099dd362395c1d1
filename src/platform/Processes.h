#pragma once
// This process and others, as far as the client needs to know them.
#include <string>

long CurrentProcessId();

// Whether a process with this id is running (one of another user's counts too).
bool ProcessIsRunning(long pid);

// A text that tells this user from the machine's other users (the user id on POSIX, the
// account's security identifier on Windows); safe in file and object names.
std::string CurrentUserKey();

// Whether the process runs with the system's highest rights (root on POSIX).
bool RunningAsSuperuser();
