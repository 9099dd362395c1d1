/*
 * Points the OpenSSL context at the system's default certificate locations.
 */
#include "platform/SystemCertificates.h"

#include <openssl/ssl.h>

bool TrustSystemCertificates(SSL_CTX* context)
{
    return SSL_CTX_set_default_verify_paths(context) == 1;
}
