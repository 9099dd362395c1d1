/*
 * Keeps operator console sessions in storage under the SHA-256 of a random cookie value, so a
 * stored row never holds the value the browser sends. Start makes that value and a separate CSRF
 * token, and every minute at most it also sweeps expired rows. Find checks the cookie's shape,
 * hashes it, deletes a session that is idle or too old, and refreshes the last-seen time of any
 * other. End deletes by the same hash. The cookie, token, hash and comparison helpers are free
 * functions declared in the header.
 */
#include "server/console/ConsoleSessions.h"

#include <sodium.h>

namespace {
// sodium_bin2hex writes 2 * size digits and a closing NUL, so the buffer has one spare byte that
// pop_back removes: 32 bytes give a 65-byte buffer and a 64-digit string.
std::string Hex(const unsigned char* bytes, size_t size)
{
    std::string hex(2 * size + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}
} // namespace

// Returns the value of the first ';'-separated pair whose name matches exactly, after its leading
// spaces are skipped: "a=1; b=2" with name "b" gives "2". A pair without '=' is passed over.
std::string CookieValue(std::string_view cookieHeader, std::string_view name)
{
    size_t at = 0;
    while (at < cookieHeader.size()) {
        size_t end = cookieHeader.find(';', at);
        if (end == std::string_view::npos)
            end = cookieHeader.size();
        std::string_view pair = cookieHeader.substr(at, end - at);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        const size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == name)
            return std::string(pair.substr(equals + 1));
        // Steps past the ';'. After the last pair, end equals the size, so at ends up beyond it
        // and the loop stops.
        at = end + 1;
    }
    return {};
}

std::string RandomToken()
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

std::string Sha256Hex(std::string_view text)
{
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return Hex(hash, sizeof hash);
}

// Unequal lengths and empty strings are refused before the bytes are compared, so two empty tokens
// never count as the same.
bool SameSecret(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

ConsoleSessions::ConsoleSessions(Storage& storage, const ConsoleSettings& settings, Clock clock)
    : m_storage(storage), m_settings(settings), m_clock(std::move(clock))
{}

ConsoleSessions::Started ConsoleSessions::Start(int64_t operatorId, const std::string& address)
{
    const int64_t now = m_clock();
    ForgetOld(now);
    Started started;
    started.cookieValue = RandomToken();
    // Only the hash of the cookie value is stored, with a second random token as the CSRF token
    // and now as both the created and the last-seen time.
    started.record = {Sha256Hex(started.cookieValue), operatorId, RandomToken(), now, now, address};
    m_storage.CreateConsoleSession(started.record);
    return started;
}

std::optional<ConsoleSessionRecord> ConsoleSessions::Find(std::string_view cookieHeader)
{
    const std::string value = CookieValue(cookieHeader, CookieName);
    // Only values of our own making: 64 hex digits.
    if (value.size() != 64 || value.find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    const std::string idHash = Sha256Hex(value);
    auto session = m_storage.FindConsoleSession(idHash);
    if (!session)
        return std::nullopt;
    const int64_t now = m_clock();
    // Either limit ends the session, and its row is deleted, so the same cookie fails later too.
    // With 900 s idle, a session last seen 901 s ago ends at once. One used every minute still
    // ends after the lifetime.
    if (now - session->lastSeenAt > m_settings.idleTimeout || now - session->createdAt > m_settings.sessionLifetime) {
        m_storage.EndConsoleSession(idHash);
        return std::nullopt;
    }
    // The returned copy gets the same last-seen time that was stored.
    m_storage.TouchConsoleSession(idHash, now);
    session->lastSeenAt = now;
    return session;
}

void ConsoleSessions::End(std::string_view cookieHeader)
{
    const std::string value = CookieValue(cookieHeader, CookieName);
    if (!value.empty())
        m_storage.EndConsoleSession(Sha256Hex(value));
}

std::string ConsoleSessions::SessionCookie(const std::string& value)
{
    return std::string(CookieName) + "=" + value + "; Path=/; Secure; HttpOnly; SameSite=Strict";
}

std::string ConsoleSessions::ClearedCookie()
{
    return std::string(CookieName) + "=; Path=/; Max-Age=0; Secure; HttpOnly; SameSite=Strict";
}

void ConsoleSessions::ForgetOld(int64_t now)
{
    // Sessions nobody ends (a closed browser) are cleared out at the next log-ins.
    int64_t last = m_lastForget;
    // Runs at most once per 60 seconds. If concurrent callers read the same last time,
    // compare_exchange lets only one of them store now and sweep. The others return.
    if (now - last < 60 || !m_lastForget.compare_exchange_strong(last, now))
        return;
    // The sweep uses the same two limits as Find, as cut-off times.
    m_storage.ForgetConsoleSessions(now - m_settings.idleTimeout, now - m_settings.sessionLifetime);
}
