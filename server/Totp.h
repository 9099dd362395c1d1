#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Time-based one-time codes (RFC 6238 over RFC 4226: HMAC-SHA1, 30-second steps, six digits),
// as authenticator apps make them from a secret given in base32.

inline constexpr int64_t TotpStepSeconds = 30;

// RFC 4648 base32 without padding; the form authenticator apps take secrets in.
std::string Base32Encode(std::string_view bytes);
// Letters in either case, blanks and padding ignored; nothing for any other character.
std::optional<std::string> Base32Decode(std::string_view text);

// The code of one time step (unix time / 30), six digits with leading zeros.
std::string TotpCode(std::string_view secret, int64_t step);

// The step whose code equals code, among the step of now and one step either side (clocks and
// typing take time); nothing when none matches.
std::optional<int64_t> MatchTotp(std::string_view secret, std::string_view code, int64_t now);

// A new secret of 20 random bytes, in base32.
std::string NewTotpSecret();

// The otpauth:// address an authenticator app takes (as text or a QR code).
std::string TotpProvisioningUri(const std::string& account, const std::string& base32Secret);
