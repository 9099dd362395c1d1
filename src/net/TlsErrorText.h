#pragma once
#include <openssl/err.h>
#include <string>

// OpenSSL's reason for the last failure on this thread, and the error queue emptied. Inline so
// that the service, which links none of the client's libraries, shares it.
inline std::string TlsErrorText()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "unknown TLS error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}
