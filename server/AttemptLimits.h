#pragma once
#include <cstdint>

// How many failed log-ins, new accounts and recorded rows the service takes before it slows a
// source down. Failed log-ins are counted per address and per account; past the free ones each
// further try waits twice as long as the one before, up to the cap. Pages that record a row per
// request (invitations, clicks) take a number per clock hour.
struct AttemptLimits
{
    int64_t freeFailuresPerAddress = 10;
    int64_t freeFailuresPerAccount = 5;
    int64_t maxWaitPerAddress = 60;     // seconds
    int64_t maxWaitPerAccount = 300;    // seconds; never applies from an address the holder used lately
    int64_t failureMemory = 900;        // seconds without a failure after which a count starts again
    int64_t accountsPerAddress = 10;    // new accounts, then an hour without one
    int64_t invitationsPerAddress = 20; // per hour
    int64_t invitationsPerAccount = 10; // per hour, of the account named as the sender
    int64_t clicksPerAddress = 300;     // per hour, site and message clicks together
};
