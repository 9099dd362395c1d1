/*
 * Hashes and verifies Argon2id passwords through libsodium, with a counting semaphore limiting how
 * many run at once. SlotGuard takes a slot for the length of one libsodium call and releases it on
 * scope exit. It reports every wait to the optional observer and throws HashingBusy on timeout.
 * The constructor hashes random bytes into a dummy hash, which gives VerifyDummy real work at the
 * same limits.
 */
#include "server/PasswordHasher.h"

#include <algorithm>
#include <sodium.h>
#include <thread>

namespace {
class SlotGuard
{
public:
    SlotGuard(std::counting_semaphore<>& slots, std::chrono::milliseconds wait,
              const PasswordHasher::SlotWaitObserver& observer)
        : m_slots(slots)
    {
        const auto start = std::chrono::steady_clock::now();
        // On timeout the constructor throws, so the destructor never runs and no slot that was
        // never taken gets released.
        const bool got = m_slots.try_acquire_for(wait);
        if (observer)
            observer(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), got);
        if (!got)
            throw HashingBusy();
    }
    ~SlotGuard() { m_slots.release(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    std::counting_semaphore<>& m_slots;
};
} // namespace

PasswordHasher::PasswordHasher(Cost cost, int slots, std::chrono::milliseconds wait)
    : m_wait(wait), m_slots(std::max(slots, 1))
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
    m_opsLimit = cost == Cost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
    m_memLimit = cost == Cost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
    char seed[16];
    randombytes_buf(seed, sizeof seed);
    // This runs through Hash, so constructing the hasher itself takes a slot.
    m_dummyHash = Hash(std::string(seed, sizeof seed));
}

int PasswordHasher::DefaultSlots()
{
    // hardware_concurrency may report 0; the max keeps the result at 1 or more.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency() / 2));
}

std::string PasswordHasher::Hash(const std::string& password) const
{
    char hash[crypto_pwhash_STRBYTES];
    const SlotGuard slot(m_slots, m_wait, m_observer);
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), m_opsLimit, m_memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return hash;
}

bool PasswordHasher::Verify(const std::string& hash, const std::string& password) const
{
    // A text this long cannot fit libsodium's hash string. It is refused before a slot is spent.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const SlotGuard slot(m_slots, m_wait, m_observer);
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::NeedsRehash(const std::string& hash) const
{
    // Reads only the limits encoded in the hash and takes no slot.
    return crypto_pwhash_str_needs_rehash(hash.c_str(), m_opsLimit, m_memLimit) != 0;
}

void PasswordHasher::VerifyDummy(const std::string& password) const
{
    // The result is thrown away. Only the time spent matters.
    Verify(m_dummyHash, password);
}
