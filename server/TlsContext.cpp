/*
 * Builds an OpenSSL server context that refuses protocol versions below TLS 1.2 and holds one
 * certificate chain with its matching private key. The destructor frees the context.
 */
#include "server/TlsContext.h"

#include "net/TlsErrorText.h"

#include <openssl/ssl.h>
#include <stdexcept>

TlsContext::TlsContext(const std::string& certificateFile, const std::string& keyFile)
{
    m_context = SSL_CTX_new(TLS_server_method());
    if (m_context == nullptr)
        throw std::runtime_error("cannot set up TLS: " + TlsErrorText());
    SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
    // Writes are retried from a fresh position after a partial TLS record.
    SSL_CTX_set_mode(m_context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Each check runs only when the one before it succeeded, so only the first failure is reported
    // and its reason text is read right after the call that failed.
    std::string problem;
    if (SSL_CTX_use_certificate_chain_file(m_context, certificateFile.c_str()) != 1)
        problem = "cannot use the certificate " + certificateFile + ": " + TlsErrorText();
    else if (SSL_CTX_use_PrivateKey_file(m_context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        problem = "cannot use the private key " + keyFile + ": " + TlsErrorText();
    else if (SSL_CTX_check_private_key(m_context) != 1)
        problem = "the private key " + keyFile + " does not belong to the certificate " + certificateFile;
    if (!problem.empty()) {
        // A throwing constructor means the destructor never runs, so the context must be freed
        // here or it would leak.
        SSL_CTX_free(m_context);
        throw std::runtime_error(problem);
    }
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(m_context);
}
