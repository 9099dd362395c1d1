#pragma once
#include <chrono>
#include <functional>
#include <semaphore>
#include <stdexcept>
#include <string>

// Raised when no hashing slot frees up within the hasher's wait: the request is answered "busy"
// at once instead of holding its connection while hashes queue up.
class HashingBusy : public std::runtime_error
{
public:
    HashingBusy() : std::runtime_error("every password hashing slot is busy") {}
};

// Argon2id password hashes (libsodium's string form, which carries its own salt and limits).
// Each hash or check takes the limits' memory (64 MiB at interactive cost) and a core for its
// time, so only a few run at once. Safe to use from many threads.
class PasswordHasher
{
public:
    enum class Cost
    {
        Interactive, // libsodium's interactive limits: the production setting
        Minimum      // the lowest limits, so tests that create many users run fast
    };

    // slots: hashes that run at once; wait: how long a hash may wait for a slot before
    // HashingBusy is thrown.
    explicit PasswordHasher(Cost cost = Cost::Interactive, int slots = 4,
                            std::chrono::milliseconds wait = std::chrono::hours(1));

    // Throws std::runtime_error when libsodium cannot work (out of memory), HashingBusy when no
    // slot is free in time.
    std::string Hash(const std::string& password) const;
    // False for a wrong password and for a text that is not a hash; throws HashingBusy.
    bool Verify(const std::string& hash, const std::string& password) const;
    // Whether hash was made with other limits than this hasher's.
    bool NeedsRehash(const std::string& hash) const;
    // Spends the time of one verification, so that an unknown user name takes as long to refuse
    // as a wrong password.
    void VerifyDummy(const std::string& password) const;

    // Half the cores (at least one): hashing never takes every core from the cheap pages.
    static int DefaultSlots();

    // Told how long each hash or check waited for its slot and whether it got one; set before
    // the hasher is shared.
    using SlotWaitObserver = std::function<void(double seconds, bool gotSlot)>;
    void SetSlotWaitObserver(SlotWaitObserver observer) { m_observer = std::move(observer); }

private:
    unsigned long long m_opsLimit;
    size_t m_memLimit;
    std::chrono::milliseconds m_wait;
    std::string m_dummyHash;
    mutable std::counting_semaphore<> m_slots;
    SlotWaitObserver m_observer;
};
