#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// The real daubmate-server started for one test: its first stdout line gives the port; it is
// stopped with SIGTERM at scope end. Stderr goes to a file so nothing blocks the server.
class ServerProcess
{
public:
    // args follow the program name; throws std::runtime_error when no listening line comes.
    explicit ServerProcess(const std::vector<std::string>& args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    uint16_t Port() const { return m_port; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Url(const std::string& target) const { return "http://" + HostPort() + target; }

    // Stops the server (when still running) and returns all it wrote on stdout and stderr.
    std::string StopAndCollectOutput();
    // The exit status after StopAndCollectOutput: 0 for a clean stop.
    int ExitStatus() const { return m_exitStatus; }

private:
    void Stop();

    pid_t m_pid = -1;
    int m_stdout = -1;
    std::string m_stdoutText;
    std::string m_stderrFile;
    uint16_t m_port = 0;
    int m_exitStatus = -1;
};

struct ProgramResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs DAUBMATE_BIN_DIR/daubmate-server with args to its end.
ProgramResult RunServerProgram(const std::vector<std::string>& args);
