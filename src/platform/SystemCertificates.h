#pragma once
// The certificate authorities the operating system trusts, for OpenSSL: its default store on
// POSIX systems, the "ROOT" system store on Windows (OpenSSL knows nothing of it there).
typedef struct ssl_ctx_st SSL_CTX;

// False when the system's store cannot be read.
bool TrustSystemCertificates(SSL_CTX* context);
