#pragma once
#include "support/TempDir.h"

#include <QProcess>
#include <cstdint>
#include <string>

// A real ngircd on a free loopback port, configured by the project's start script in a
// temporary folder; stopped when the object goes.
class NgircdServer
{
public:
    explicit NgircdServer(std::string password);
    ~NgircdServer();
    NgircdServer(const NgircdServer&) = delete;
    NgircdServer& operator=(const NgircdServer&) = delete;

    // True once the server accepts connections.
    bool Ready() const { return m_ready; }
    uint16_t Port() const { return m_port; }
    const std::string& Password() const { return m_password; }
    // A fresh password of letters and digits for one test's server.
    static std::string RandomPassword();
    std::string Log();
    void Stop();

private:
    TempDir m_dir;
    std::string m_password;
    uint16_t m_port = 0;
    bool m_ready = false;
    QProcess m_process;
};
