#pragma once
// This process and others, as far as the client needs to know them.
#include <string>
#include <vector>

long CurrentProcessId();

// Whether a process with this id is running (one of another user's counts too).
bool ProcessIsRunning(long pid);

// A text that tells this user from the machine's other users (the user id on POSIX, the
// account's security identifier on Windows); safe in file and object names.
std::string CurrentUserKey();

// Whether the process runs with the system's highest rights (root on POSIX).
bool RunningAsSuperuser();

// Starts program with args (each one argument, no shell) without waiting for it; it outlives this
// process. False when it could not be started.
bool StartDetachedProgram(const std::string& program, const std::vector<std::string>& args);

// The arguments the program was started with (without its own name), as UTF-8 texts.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The file name of a program of ours: ".exe" appended on Windows.
std::string ExecutableFileName(const std::string& name);

// Whether the system keeps a running program's files from being replaced (Windows does): an
// update then puts them in place after the program has ended, from a program that runs
// elsewhere.
bool RunningProgramFilesAreLocked();
