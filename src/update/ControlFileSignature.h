#pragma once
#include "update/ControlFileRelease.h"

#include <optional>
#include <string>
#include <string_view>

// A control file ends in a signature section:
//   [signature]
//   ed25519=<128 hex digits>
// The Ed25519 signature covers every byte before the line "[signature]"; only blank lines may
// follow the signature line. The public key is 64 hex digits.

enum class ControlFileCheck
{
    Valid,
    NoKey,        // no public key configured: updates are refused
    Unsigned,     // no signature section
    BadSignature, // malformed or not made by the key's owner
};

struct VerifiedControlFile
{
    ControlFileCheck check = ControlFileCheck::Unsigned;
    std::string signedText; // only when Valid
};

VerifiedControlFile VerifyControlFile(std::string_view text, const std::string& publicKeyHex);

// The same text with the release section of stamp and the signature section appended, for
// publishing (and tests). Empty when the secret key (128 hex digits) is malformed or the text
// already carries a release serial or expiry (the first one would count).
std::string SignControlFile(const std::string& text, const std::string& secretKeyHex, const ReleaseStamp& stamp);
