#pragma once
#include "support/TempDir.h"

#include <QProcess>
#include <cstdint>
#include <string>

// A real IRC server on a free loopback port, configured in a temporary folder (ngircd by the
// project's start script, InspIRCd by a configuration written here); stopped when the object goes.
class IrcServerProcess
{
public:
    enum class Kind
    {
        Ngircd,
        Inspircd,
    };

    IrcServerProcess(Kind kind, std::string password);
    ~IrcServerProcess();
    IrcServerProcess(const IrcServerProcess&) = delete;
    IrcServerProcess& operator=(const IrcServerProcess&) = delete;

    // "ngircd" or "inspircd", for test names.
    static const char* Name(Kind kind);

    // True once the server accepts connections.
    bool Ready() const { return m_ready; }
    uint16_t Port() const { return m_port; }
    const std::string& Password() const { return m_password; }
    // A fresh password of letters and digits for one test's server.
    static std::string RandomPassword();
    std::string Log();
    void Stop();

private:
    void StartNgircd();
    void StartInspircd();

    TempDir m_dir;
    std::string m_password;
    uint16_t m_port = 0;
    bool m_ready = false;
    QProcess m_process;
};
