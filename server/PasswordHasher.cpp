#include "server/PasswordHasher.h"

#include <sodium.h>
#include <stdexcept>

namespace {
class SlotGuard
{
public:
    explicit SlotGuard(std::counting_semaphore<>& slots) : m_slots(slots) { m_slots.acquire(); }
    ~SlotGuard() { m_slots.release(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    std::counting_semaphore<>& m_slots;
};
} // namespace

PasswordHasher::PasswordHasher(Cost cost)
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
    m_opsLimit = cost == Cost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
    m_memLimit = cost == Cost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
    char seed[16];
    randombytes_buf(seed, sizeof seed);
    m_dummyHash = Hash(std::string(seed, sizeof seed));
}

std::string PasswordHasher::Hash(const std::string& password) const
{
    char hash[crypto_pwhash_STRBYTES];
    const SlotGuard slot(m_slots);
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), m_opsLimit, m_memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return hash;
}

bool PasswordHasher::Verify(const std::string& hash, const std::string& password) const
{
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const SlotGuard slot(m_slots);
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::NeedsRehash(const std::string& hash) const
{
    return crypto_pwhash_str_needs_rehash(hash.c_str(), m_opsLimit, m_memLimit) != 0;
}

void PasswordHasher::VerifyDummy(const std::string& password) const
{
    Verify(m_dummyHash, password);
}
