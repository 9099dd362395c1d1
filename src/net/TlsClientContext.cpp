/*
 * Returns the client TLS context for a caFile, building it on the first request and keeping it in
 * a process-wide map guarded by one mutex. A new context requires TLS 1.2 or newer, verifies the
 * peer's chain against the system store plus caFile, and permits moving write buffers; host checks
 * are made per connection.
 */
#include "net/TlsClientContext.h"

#include "net/TlsErrorText.h"
#include "platform/SystemCertificates.h"

#include <map>
#include <mutex>
#include <openssl/err.h>
#include <openssl/ssl.h>

std::shared_ptr<SSL_CTX> TlsClientContext(const std::string& caFile, std::string& error)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<SSL_CTX>> contexts;
    std::lock_guard lock(mutex);
    // Keys compare as strings, so two spellings of the same path get separate contexts.
    if (const auto found = contexts.find(caFile); found != contexts.end())
        return found->second;

    ERR_clear_error();
    std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (!context) {
        error = "cannot set up TLS: " + TlsErrorText();
        return {};
    }
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    // With no callback, a chain that fails to verify fails the handshake.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    // Writes are retried from a fresh position after a partial TLS record.
    SSL_CTX_set_mode(context.get(), SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (!TrustSystemCertificates(context.get())) {
        error = "cannot read the system's certificate store: " + TlsErrorText();
        return {};
    }
    // An empty caFile trusts the system store alone.
    if (!caFile.empty() && SSL_CTX_load_verify_locations(context.get(), caFile.c_str(), nullptr) != 1) {
        error = "cannot use the certificate authorities in " + caFile + ": " + TlsErrorText();
        return {};
    }
    // Only a fully built context is stored, so a failed caFile is retried on the next call.
    contexts.emplace(caFile, context);
    return context;
}
