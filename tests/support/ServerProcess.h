#pragma once
#include "support/HostProcess.h"
#include "support/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

// The reference daubmate-server, started for one test on a free loopback port with a fresh
// database (demo data seeded, fast password hashing) in its own temporary folder, serving the
// help page and pictures of server/data. The start
// waits for the server's "listening on" line; the destructor stops the server.
class ServerProcess
{
public:
    // program: the daubmate-server executable; extraArgs are appended to the command line
    // (one of --port, --host, --seed, --hash-cost or --data-dir among them replaces the default:
    // a free loopback port, the demo data, fast hashing, the service's own data folder);
    // database: a database file to use instead of a fresh one (a restart on the same data).
    explicit ServerProcess(std::string program, std::vector<std::string> extraArgs = {}, std::string database = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // False when the program is missing or did not report its address; Error() says why.
    bool Started() const { return m_port != 0; }
    const std::string& Error() const { return m_error; }

    uint16_t Port() const { return m_port; }
    // The operator's console's port, when "--console-port" is among the arguments; 0 otherwise.
    uint16_t ConsolePort() const { return m_consolePort; }
    std::string Host() const;    // "127.0.0.1:PORT"
    std::string BaseUrl() const; // "http://127.0.0.1:PORT/sys/"
    const std::string& DatabasePath() const { return m_database; }

    // Runs "daubmate-server admin --db <database> args..." and returns what it printed.
    std::string Admin(const std::vector<std::string>& args) const;

    struct AdminResult
    {
        int exitCode = -1;
        std::string out;
        std::string err;
    };
    // The same, with the exit code and the error output.
    AdminResult RunAdmin(const std::vector<std::string>& args) const;

    // Stops the server and returns everything it wrote after its address line, stdout then
    // stderr; ExitCode() then tells how it ended (0 for a clean stop).
    std::string StopAndCollectOutput();
    int ExitCode() const { return m_exitCode; }

    // Sends a signal (SIGTERM, SIGKILL...) and returns at once.
    void Signal(int signal);
    // Waits up to ms for the server to end; false while it still runs. ExitCode() then tells how.
    bool WaitForExit(int ms);

private:
    std::string m_program;
    TempDir m_folder;
    std::string m_database;
    HostProcess m_process;
    uint16_t m_port = 0;
    uint16_t m_consolePort = 0;
    std::string m_error;
    int m_exitCode = -1;
};

// The server of the host's build (for Windows tests, the Linux build's).
inline std::string DaubmateServerProgram()
{
    return HostProgram("daubmate-server");
}
