#pragma once
#include "server/Storage.h"
#include "server/console/ConsoleSettings.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Console sessions kept in the database, so that every instance knows them. The browser holds
// a random value in a cookie (Secure, HttpOnly, SameSite=Strict, __Host- prefixed); the
// database holds only its hash. A value the service did not hand out at a log-in is never
// taken, so nobody can fix a session for someone else before they log in.
class ConsoleSessions
{
public:
    using Clock = std::function<int64_t()>;

    static constexpr const char* CookieName = "__Host-daubmate-console";

    ConsoleSessions(Storage& storage, const ConsoleSettings& settings, Clock clock);

    struct Started
    {
        std::string cookieValue;
        ConsoleSessionRecord record;
    };
    // A new session for the operator, with its own CSRF token.
    Started Start(int64_t operatorId, const std::string& address);

    // The session the Cookie header names, unless it is unknown, idle too long or too old; a
    // found session counts as seen now.
    std::optional<ConsoleSessionRecord> Find(std::string_view cookieHeader);
    // Ends the session the Cookie header names, if any.
    void End(std::string_view cookieHeader);

    // Set-Cookie values that give the browser a session, and that take it away.
    static std::string SessionCookie(const std::string& value);
    static std::string ClearedCookie();

private:
    void ForgetOld(int64_t now);

    Storage& m_storage;
    const ConsoleSettings& m_settings;
    Clock m_clock;
    std::atomic<int64_t> m_lastForget{0};
};

// The value of one cookie in a Cookie header; empty when it is not there.
std::string CookieValue(std::string_view cookieHeader, std::string_view name);

// 32 random bytes in hex: session values and CSRF tokens.
std::string RandomToken();

// SHA-256 of text, in hex.
std::string Sha256Hex(std::string_view text);

// Compares two secrets in time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);
