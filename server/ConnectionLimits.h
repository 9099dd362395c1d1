#pragma once
#include <chrono>
#include <cstddef>

// What one connection may take from the server. Each connection holds a thread while it is open,
// so the caps bound threads, and the deadlines bound how long a slow or silent peer holds one.
struct ConnectionLimits
{
    size_t maxConnections = 256;
    // Per peer address; trusted proxies are not counted (a front carries everyone).
    size_t maxConnectionsPerAddress = 32;
    // A request must arrive whole, and its answer be taken, within this time of its first byte.
    std::chrono::seconds requestTimeout{10};
    // How long an open connection may wait for its next request.
    std::chrono::seconds keepAliveTimeout{5};
    size_t keepAliveRequests = 100;
    // On stop, requests already begun get this long to finish.
    std::chrono::seconds drainTime{3};
    // A request's line and header lines together, and its body (framing included): the pages
    // take a short query and no body, and without a cap a peer could fill the memory with
    // header lines until its deadline.
    size_t maxHeadBytes = 64 * 1024;
    size_t maxBodyBytes = 64 * 1024;
};
