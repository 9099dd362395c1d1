#pragma once
#include "server/ConnectionLimits.h"
#include "server/TlsContext.h"

#include <atomic>
#include <functional>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

// cpp-httplib's server with our own handling of each connection: a thread per connection up to a
// cap (then an immediate "busy" answer), a cap per peer address, a deadline for every request,
// TLS when a context is given, and a stop that lets requests already begun finish.
class GuardedHttpServer : public httplib::Server
{
public:
    // uncounted: peers whose connections do not count against the per-address cap; refused is
    // told of each connection answered "busy" ("server": every thread taken, "address": the
    // peer's share taken).
    GuardedHttpServer(ConnectionLimits limits, std::unique_ptr<TlsContext> tls, std::set<std::string> uncounted,
                      std::function<void(const char* reason)> refused = {});
    ~GuardedHttpServer() override;
    GuardedHttpServer(const GuardedHttpServer&) = delete;
    GuardedHttpServer& operator=(const GuardedHttpServer&) = delete;

    // After binding: room for a burst of connections in the kernel's accept queue.
    void WidenBacklog();
    // Starts the stop: waits for new requests end, requests begun get the drain time. The
    // caller then calls stop(), which closes the listener and waits for the connections.
    void BeginStop();

private:
    bool process_and_close_socket(socket_t sock) override;
    void Serve(int fd);
    bool TakeAddressSlot(const std::string& address);
    void ReleaseAddressSlot(const std::string& address);

    ConnectionLimits m_limits;
    std::unique_ptr<TlsContext> m_tls;
    std::set<std::string> m_uncounted;
    std::function<void(const char*)> m_refused;
    int m_stopFd = -1;
    std::atomic<bool> m_stopping{false};
    std::mutex m_addressMutex;
    std::unordered_map<std::string, size_t> m_perAddress;
};
