#pragma once
#include "support/TempDir.h"

#include <QProcess>
#include <cstdint>
#include <string>
#include <vector>

struct IrcServerOptions
{
    // Seconds a silent client keeps its connection, and its nick, before the server drops it for
    // not answering PING; 0 for the server's default (minutes).
    int pingTimeout = 0;
    // ngircd only: linked into a network with other servers, as start-ngircd.sh does it.
    std::string name;
    std::vector<std::string> peers; // NAME:PORT to connect to, NAME to accept
    std::string linkPassword;
};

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

    using Options = IrcServerOptions;

    // One chat password for everyone; identities unchecked.
    IrcServerProcess(Kind kind, std::string password, Options options = {});

    // ngircd taking TLS connections only on Port(), with this certificate chain and key.
    struct Tls
    {
        std::string certificate;
        std::string key;
    };
    IrcServerProcess(std::string password, Tls tls);

    // ngircd checking chat identities through PAM: each client registers with its account id as
    // USER name and a chat token signed with key as password (PasswordFor). Setting PAM up needs
    // root or password-less sudo; without them Unavailable() says why.
    struct TokenKey
    {
        std::string key;
    };
    explicit IrcServerProcess(TokenKey key, Options options = {});
    ~IrcServerProcess();
    IrcServerProcess(const IrcServerProcess&) = delete;
    IrcServerProcess& operator=(const IrcServerProcess&) = delete;

    // "ngircd" or "inspircd", for test names.
    static const char* Name(Kind kind);

    // True once the server accepts connections.
    bool Ready() const { return m_ready; }
    // Why identities cannot be checked on this machine; empty when they can.
    const std::string& Unavailable() const { return m_unavailable; }
    uint16_t Port() const { return m_port; }
    // The password a client of account userId registers with: the shared one or a chat token.
    std::string PasswordFor(const std::string& userId) const;
    // A chat token for userId that expired a minute ago (token servers only).
    std::string ExpiredTokenFor(const std::string& userId) const;
    // A fresh password of letters and digits for one test's server.
    static std::string RandomPassword();
    std::string Log();
    void Stop();
    // Ends the server at once, as a crash would: its clients' connections close without a word.
    void Kill();
    // Starts the stopped server again, on the same port with the same configuration.
    void Start();

private:
    void StartNgircd();
    void StartInspircd();
    void WaitUntilReady();

    TempDir m_dir;
    Kind m_kind = Kind::Ngircd;
    std::string m_password;
    std::string m_tokenKey;
    Tls m_tls;
    Options m_options;
    std::string m_unavailable;
    uint16_t m_port = 0;
    bool m_ready = false;
    QProcess m_process;
};
