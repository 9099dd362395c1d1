/*
 * Copies every certificate of the system's ROOT store into the OpenSSL context's trust store, so
 * peers are verified against the roots Windows trusts. Certificates that OpenSSL cannot parse are
 * skipped. The result is false only when the system store cannot be opened.
 */
#include "platform/SystemCertificates.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

bool TrustSystemCertificates(SSL_CTX* context)
{
    const HCERTSTORE store = ::CertOpenSystemStoreW(0, L"ROOT");
    if (store == nullptr)
        return false;
    X509_STORE* trusted = SSL_CTX_get_cert_store(context);
    const CERT_CONTEXT* certificate = nullptr;
    // Passing the previous certificate to CertEnumCertificatesInStore frees it, so no certificate
    // context is released by hand.
    while ((certificate = ::CertEnumCertificatesInStore(store, certificate)) != nullptr) {
        const unsigned char* bytes = certificate->pbCertEncoded;
        // d2i_X509 advances the pointer it is given, hence the local copy; X509_STORE_add_cert
        // takes its own reference, so freeing the parsed copy leaves the stored one valid.
        X509* x509 = d2i_X509(nullptr, &bytes, static_cast<long>(certificate->cbCertEncoded));
        if (x509 != nullptr) {
            X509_STORE_add_cert(trusted, x509); // a duplicate is refused, which is fine
            X509_free(x509);
        }
    }
    ::CertCloseStore(store, 0);
    return true;
}
