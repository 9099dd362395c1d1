#pragma once
#include "server/AttemptLimits.h"
#include "server/Storage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Back-off for password checks and caps on account creation and on the pages that write a row
// per request, counted in the storage so that all instances of the service share the counts.
// A wait of 0 means "go ahead". Each attempt is counted before it is made and the count decides,
// so requests racing for the last free attempt cannot all have it.
class AttemptLimiter
{
public:
    using Clock = std::function<int64_t()>;

    // How long a holder's address stays known: log-ins from it skip the per-account back-off, so
    // an attack on the account from elsewhere does not lock the holder out.
    static constexpr int64_t KnownAddressSeconds = 30LL * 24 * 3600;

    // scope sets the password-check counters apart from others kept in the same storage (the
    // console's operators from the players).
    AttemptLimiter(Storage& storage, AttemptLimits limits, Clock clock, std::string scope = {});

    // Seconds before a password of account (its lower-case name; userId when it exists) may be
    // checked for a request from address. 0 takes the moment for this request and counts it as
    // failed for the address and the account until PasswordCheckPassed says otherwise.
    int64_t PasswordCheckWait(const std::string& account, std::optional<int64_t> userId, const std::string& address);
    void PasswordCheckPassed(const std::string& account, const std::string& address);

    // Seconds before address may create another account; 0 counts this one until
    // AccountNotCreated gives it back.
    int64_t AccountCreationWait(const std::string& address);
    void AccountNotCreated(const std::string& address);

    // Seconds before another invitation from address for the account userId may be recorded;
    // 0 counts this one.
    int64_t InvitationWait(const std::string& address, int64_t userId);
    // The same for a recorded click (sites and messages together).
    int64_t ClickWait(const std::string& address);

private:
    int64_t Reserve(const std::string& kind, const std::string& key, int64_t freeFailures, int64_t maxWait,
                    int64_t now);
    // At most limit per clock hour under key.
    int64_t HourlyWait(const char* kind, const std::string& key, int64_t limit, int64_t now);
    void ForgetOldCounts(int64_t now);

    Storage& m_storage;
    AttemptLimits m_limits;
    Clock m_clock;
    const std::string m_failuresOfAddress;
    const std::string m_failuresOfAccount;
    std::atomic<int64_t> m_lastForget{0};
};
