#include "server/AttemptLimiter.h"

#include "server/PeerAddress.h"

#include <algorithm>

namespace {
constexpr const char* FailuresOfAddress = "login-address";
constexpr const char* FailuresOfAccount = "login-account";
constexpr const char* AccountsOfAddress = "signup-address";
constexpr const char* InvitationsOfAddress = "invite-address";
constexpr const char* InvitationsOfAccount = "invite-account";
constexpr const char* ClicksOfAddress = "click-address";
constexpr int64_t AccountCreationPause = 3600;
constexpr int64_t Hour = 3600;

// The wait after failures beyond the free ones: twice as long for each, up to maxWait.
int64_t Step(int64_t beyondFree, int64_t maxWait)
{
    return std::min(maxWait, int64_t{1} << std::clamp<int64_t>(beyondFree, 0, 30));
}
} // namespace

AttemptLimiter::AttemptLimiter(Storage& storage, AttemptLimits limits, Clock clock, std::string scope)
    : m_storage(storage), m_limits(limits), m_clock(std::move(clock)), m_failuresOfAddress(scope + FailuresOfAddress),
      m_failuresOfAccount(scope + FailuresOfAccount)
{}

int64_t AttemptLimiter::Reserve(const std::string& kind, const std::string& key, int64_t freeFailures, int64_t maxWait,
                                int64_t now)
{
    const int64_t forgetBefore = now - m_limits.failureMemory;
    const AttemptCount count = m_storage.ReadAttempts(kind, key);
    if (count.count < freeFailures || count.lastAt < forgetBefore) {
        const AttemptCount reserved = m_storage.AddAttempt(kind, key, now, forgetBefore);
        if (reserved.count <= freeFailures)
            return 0;
        // Others took the last free ones meanwhile.
        m_storage.ReturnAttempt(kind, key);
        return Step(reserved.count - 1 - freeFailures, maxWait);
    }
    const int64_t wait = Step(count.count - freeFailures, maxWait);
    if (now < count.lastAt + wait)
        return count.lastAt + wait - now;
    // Many requests may find the wait over at the same moment: only the one that moves the
    // counter goes ahead, the others wait a full step.
    return m_storage.ClaimAttempt(kind, key, count.lastAt, now) ? 0 : wait;
}

int64_t AttemptLimiter::PasswordCheckWait(const std::string& account, std::optional<int64_t> userId,
                                          const std::string& address)
{
    const int64_t now = m_clock();
    ForgetOldCounts(now);
    const std::string addressKey = AddressKey(address);
    if (const int64_t wait =
            Reserve(m_failuresOfAddress, addressKey, m_limits.freeFailuresPerAddress, m_limits.maxWaitPerAddress, now))
        return wait;
    if (userId && m_storage.HasLoginFrom(*userId, address, now - KnownAddressSeconds)) {
        // Counted all the same: its holder's address is no reason to forget a wrong password.
        m_storage.AddAttempt(m_failuresOfAccount, account, now, now - m_limits.failureMemory);
        return 0;
    }
    const int64_t wait =
        Reserve(m_failuresOfAccount, account, m_limits.freeFailuresPerAccount, m_limits.maxWaitPerAccount, now);
    if (wait)
        m_storage.ReturnAttempt(m_failuresOfAddress, addressKey);
    return wait;
}

void AttemptLimiter::PasswordCheckPassed(const std::string& account, const std::string& address)
{
    // The address keeps the failures it piled up: a caller who owns one account must not wipe
    // what it tried against others. Only this request's own count goes.
    m_storage.ReturnAttempt(m_failuresOfAddress, AddressKey(address));
    m_storage.ClearAttempts(m_failuresOfAccount, account);
}

int64_t AttemptLimiter::AccountCreationWait(const std::string& address)
{
    const int64_t now = m_clock();
    const std::string key = AddressKey(address);
    const AttemptCount count = m_storage.ReadAttempts(AccountsOfAddress, key);
    if (count.count >= m_limits.accountsPerAddress && count.lastAt > now - AccountCreationPause)
        return count.lastAt + AccountCreationPause - now;
    if (m_storage.AddAttempt(AccountsOfAddress, key, now, now - AccountCreationPause + 1).count <=
        m_limits.accountsPerAddress)
        return 0;
    m_storage.ReturnAttempt(AccountsOfAddress, key);
    return AccountCreationPause;
}

void AttemptLimiter::AccountNotCreated(const std::string& address)
{
    m_storage.ReturnAttempt(AccountsOfAddress, AddressKey(address));
}

int64_t AttemptLimiter::HourlyWait(const char* kind, const std::string& key, int64_t limit, int64_t now)
{
    // One counter per clock hour: its count alone decides, whatever the others' timing.
    const int64_t hour = now / Hour;
    const std::string hourKey = key + " " + std::to_string(hour);
    const int64_t wait = (hour + 1) * Hour - now;
    // A flood past the limit costs a read, not a write.
    if (m_storage.ReadAttempts(kind, hourKey).count >= limit)
        return wait;
    return m_storage.AddAttempt(kind, hourKey, now, 0).count <= limit ? 0 : wait;
}

int64_t AttemptLimiter::InvitationWait(const std::string& address, int64_t userId)
{
    const int64_t now = m_clock();
    ForgetOldCounts(now);
    if (const int64_t wait = HourlyWait(InvitationsOfAddress, AddressKey(address), m_limits.invitationsPerAddress, now))
        return wait;
    return HourlyWait(InvitationsOfAccount, std::to_string(userId), m_limits.invitationsPerAccount, now);
}

int64_t AttemptLimiter::ClickWait(const std::string& address)
{
    const int64_t now = m_clock();
    ForgetOldCounts(now);
    return HourlyWait(ClicksOfAddress, AddressKey(address), m_limits.clicksPerAddress, now);
}

void AttemptLimiter::ForgetOldCounts(int64_t now)
{
    // Once a minute is plenty; every instance may do it, the result is the same.
    int64_t last = m_lastForget;
    if (now - last < 60 || !m_lastForget.compare_exchange_strong(last, now))
        return;
    m_storage.ForgetAttempts(now - std::max({m_limits.failureMemory, AccountCreationPause, Hour}));
}
