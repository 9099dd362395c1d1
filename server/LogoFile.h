#pragma once
#include <optional>
#include <string>
#include <string_view>

// Site logos are GIF pictures the client downloads (up to its 512 KiB cap) and shows as the
// popup's background.
inline constexpr size_t MaxLogoBytes = 512 * 1024;
inline constexpr int MaxLogoSide = 2048;

// Why bytes cannot be a logo; nothing when they can: a GIF (87a or 89a) of at most MaxLogoBytes
// whose picture is 1 to MaxLogoSide pixels each way.
std::optional<std::string> RefuseLogo(std::string_view bytes);

// Writes DATA/logo/ID_logo.gif whole or not at all (a new file moved over the old one), so a
// client never downloads half a picture. The reason when it cannot.
std::optional<std::string> WriteLogo(const std::string& dataDir, const std::string& siteId, std::string_view bytes);

// DATA/logo/ID_logo.gif
std::string LogoPath(const std::string& dataDir, const std::string& siteId);
