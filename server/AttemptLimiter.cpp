#include "server/AttemptLimiter.h"

#include "server/PeerAddress.h"

#include <algorithm>

namespace {
constexpr const char* FailuresOfAddress = "login-address";
constexpr const char* FailuresOfAccount = "login-account";
constexpr const char* AccountsOfAddress = "signup-address";
constexpr int64_t AccountCreationPause = 3600;
} // namespace

AttemptLimiter::AttemptLimiter(Storage& storage, AttemptLimits limits, Clock clock)
    : m_storage(storage), m_limits(limits), m_clock(std::move(clock))
{}

int64_t AttemptLimiter::BackOff(const char* kind, const std::string& key, int64_t freeFailures, int64_t maxWait,
                                int64_t now)
{
    const AttemptCount count = m_storage.ReadAttempts(kind, key);
    if (count.count < freeFailures || count.lastAt < now - m_limits.failureMemory)
        return 0;
    const int64_t doublings = std::min<int64_t>(count.count - freeFailures, 30);
    const int64_t wait = std::min(maxWait, int64_t{1} << doublings);
    if (now < count.lastAt + wait)
        return count.lastAt + wait - now;
    // Many requests may find the wait over at the same moment: only the one that moves the
    // counter's time goes ahead, the others wait a full step.
    return m_storage.ClaimAttempt(kind, key, count.lastAt, now) ? 0 : wait;
}

int64_t AttemptLimiter::PasswordCheckWait(const std::string& account, std::optional<int64_t> userId,
                                          const std::string& address)
{
    const int64_t now = m_clock();
    ForgetOldCounts(now);
    const std::string addressKey = AddressKey(address);
    if (const int64_t wait =
            BackOff(FailuresOfAddress, addressKey, m_limits.freeFailuresPerAddress, m_limits.maxWaitPerAddress, now))
        return wait;
    if (userId && m_storage.HasLoginFrom(*userId, address, now - KnownAddressSeconds))
        return 0;
    return BackOff(FailuresOfAccount, account, m_limits.freeFailuresPerAccount, m_limits.maxWaitPerAccount, now);
}

void AttemptLimiter::PasswordCheckFailed(const std::string& account, const std::string& address)
{
    const int64_t now = m_clock();
    const int64_t forgetBefore = now - m_limits.failureMemory;
    m_storage.AddAttempt(FailuresOfAddress, AddressKey(address), now, forgetBefore);
    m_storage.AddAttempt(FailuresOfAccount, account, now, forgetBefore);
}

void AttemptLimiter::PasswordCheckPassed(const std::string& account)
{
    // The address keeps its count: a caller who owns one account must not wipe the failures it
    // piled up against others.
    m_storage.ClearAttempts(FailuresOfAccount, account);
}

int64_t AttemptLimiter::AccountCreationWait(const std::string& address)
{
    const int64_t now = m_clock();
    const std::string key = AddressKey(address);
    const AttemptCount count = m_storage.ReadAttempts(AccountsOfAddress, key);
    if (count.count >= m_limits.accountsPerAddress && count.lastAt > now - AccountCreationPause)
        return count.lastAt + AccountCreationPause - now;
    m_storage.AddAttempt(AccountsOfAddress, key, now, now - AccountCreationPause + 1);
    return 0;
}

void AttemptLimiter::ForgetOldCounts(int64_t now)
{
    // Once a minute is plenty; every instance may do it, the result is the same.
    int64_t last = m_lastForget;
    if (now - last < 60 || !m_lastForget.compare_exchange_strong(last, now))
        return;
    m_storage.ForgetAttempts(now - std::max(m_limits.failureMemory, AccountCreationPause));
}
