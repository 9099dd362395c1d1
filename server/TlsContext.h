#pragma once
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

// The server side of TLS: a certificate chain and its private key, loaded once. TLS 1.2 is the
// oldest version taken.
class TlsContext
{
public:
    // Throws std::runtime_error naming the file and OpenSSL's reason when they cannot be used.
    TlsContext(const std::string& certificateFile, const std::string& keyFile);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    SSL_CTX* Get() const { return m_context; }

private:
    SSL_CTX* m_context = nullptr;
};
