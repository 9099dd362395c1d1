#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the service accepts from outside: request values, admin arguments, file names.

// The chat nick is user name + "_" + id and the chat server takes at most 31 characters; 20
// leaves room for ids of up to ten digits.
inline constexpr size_t MaxUserNameLength = 20;
inline constexpr size_t MaxPasswordLength = 128;
inline constexpr size_t MaxEmailLength = 254;
inline constexpr size_t MaxNameLength = 100;      // names in invitations and the directory
inline constexpr size_t MaxTextLength = 1000;     // alert and message texts
inline constexpr size_t MaxUrlLength = 1000;      // links
inline constexpr size_t MaxClientNoteLength = 64; // version and adapter address sent at log-in

std::string AsciiLower(std::string_view text);

// A user name that is a valid start of a chat nick: letters, digits and - [ ] \ ` ^ { } |, not
// starting with a digit or "-", 1 to MaxUserNameLength characters. "_" is refused because it
// separates name and id in the nick.
bool IsValidUserName(std::string_view name);

// Site IDs become file names, hidden tags and lower-cased lookups in the client: lower-case
// letters and digits, 1 to 16 characters.
bool IsValidSiteId(std::string_view id);

// A decimal integer (optional "-", at most 18 digits, nothing else) within [min, max].
std::optional<int64_t> ParseInteger(std::string_view text, int64_t min, int64_t max);

// Some text, "@", some text with a dot; no blanks or control characters; at most MaxEmailLength.
bool IsValidEmail(std::string_view email);

// Any byte below 32 or 127.
bool HasControlCharacters(std::string_view text);

// One path component of letters, digits, ".", "-" and "_", not starting with ".".
bool IsSafeFileName(std::string_view name);

// host or host:port made of letters, digits, ".", "-", ":" and brackets (for IPv6).
bool IsValidHostHeader(std::string_view host);

// A password the client can store and read back unchanged: 1 to MaxPasswordLength bytes, no
// control characters, no ";" (the stored log-in's separator), no leading or trailing blank (the
// stored log-in is trimmed when read).
bool IsAcceptablePassword(std::string_view password);
