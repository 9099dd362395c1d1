#pragma once
#include <chrono>
#include <string>

// How long a connection to the service or the chat server may take, and whom TLS trusts.
struct NetSettings
{
    // Name lookup, TCP connect and the TLS handshake together.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(15)};
    // Longest stretch without a byte moving either way once connected.
    std::chrono::milliseconds idleTimeout{std::chrono::seconds(30)};
    // A PEM file of certificate authorities trusted besides the system's store; empty for the
    // system's store alone.
    std::string caFile;
};

// How the system watches an idle connection for a peer gone without closing it (a suspended
// laptop, a changed network, a dropped NAT entry): probes after idleSeconds of silence, then every
// intervalSeconds, giving up after probes unanswered ones (Windows always sends ten).
struct NetKeepAlive
{
    int idleSeconds = 60;
    int intervalSeconds = 10;
    int probes = 3;
};

// Why a connection ended before its work was done.
enum class NetFailure
{
    None,
    Refused,  // the address is unusable or nobody answered the connect
    TimedOut, // a deadline passed
    Tls,      // the handshake failed or the certificate was not good for the host
    Broken,   // the connection broke
    Ended,    // the process is ending
    TooLarge, // more bytes came than the caller takes
};
