#pragma once
#include "accounts/AccountRules.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the service accepts from outside: request values, admin arguments, file names.

// The account fields' rules (user name, password, e-mail) are the client's own, from
// accounts/AccountRules.h.
inline constexpr size_t MaxNameLength = 100;      // names in invitations and the directory
inline constexpr size_t MaxTextLength = 1000;     // alert and message texts
inline constexpr size_t MaxUrlLength = 1000;      // links
inline constexpr size_t MaxClientNoteLength = 64; // version and adapter address sent at log-in

std::string AsciiLower(std::string_view text);

// Site IDs become file names, hidden tags and lower-cased lookups in the client: lower-case
// letters and digits, 1 to 16 characters.
bool IsValidSiteId(std::string_view id);

// A decimal integer (optional "-", at most 18 digits, nothing else) within [min, max].
std::optional<int64_t> ParseInteger(std::string_view text, int64_t min, int64_t max);

// One path component of letters, digits, ".", "-" and "_", not starting with ".".
bool IsSafeFileName(std::string_view name);

// host or host:port made of letters, digits, ".", "-", ":" and brackets (for IPv6).
bool IsValidHostHeader(std::string_view host);
