#pragma once
#include <memory>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

// The client side of TLS: TLS 1.2 or newer, the peer's certificate chain checked against the
// system's store (which SSL_CERT_FILE and SSL_CERT_DIR may replace) plus caFile when given.
// One context per caFile for the process's lifetime. Empty, with error set, when caFile cannot
// be used.
std::shared_ptr<SSL_CTX> TlsClientContext(const std::string& caFile, std::string& error);
