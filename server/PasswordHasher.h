#pragma once
#include <semaphore>
#include <string>

// Argon2id password hashes (libsodium's string form, which carries its own salt and limits).
// Each hash or check takes the limits' memory (64 MiB at interactive cost), so only a few run at
// once; the others wait their turn. Safe to use from many threads.
class PasswordHasher
{
public:
    enum class Cost
    {
        Interactive, // libsodium's interactive limits: the production setting
        Minimum      // the lowest limits, so tests that create many users run fast
    };

    explicit PasswordHasher(Cost cost = Cost::Interactive);

    // Throws std::runtime_error when libsodium cannot work (out of memory).
    std::string Hash(const std::string& password) const;
    // False for a wrong password and for a text that is not a hash.
    bool Verify(const std::string& hash, const std::string& password) const;
    // Whether hash was made with other limits than this hasher's.
    bool NeedsRehash(const std::string& hash) const;
    // Spends the time of one verification, so that an unknown user name takes as long to refuse
    // as a wrong password.
    void VerifyDummy(const std::string& password) const;

private:
    unsigned long long m_opsLimit;
    size_t m_memLimit;
    std::string m_dummyHash;
    mutable std::counting_semaphore<> m_slots{4};
};
