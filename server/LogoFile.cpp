/*
 * Checks an uploaded logo by its GIF header alone and stores it under the data folder. RefuseLogo
 * reads the 6-byte signature and the 4 size bytes after it and never decodes the picture.
 * WriteLogo writes a sibling "<target>.new" file, widens its permissions, then renames it over the
 * target, so readers of the target see either the old file or the complete new one.
 */
#include "server/LogoFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

std::optional<std::string> RefuseLogo(std::string_view bytes)
{
    if (bytes.size() > MaxLogoBytes)
        return "the logo is larger than 512 KiB";
    // 13 bytes are the 6-byte signature plus the 7-byte logical screen descriptor, so reading
    // bytes 6 to 9 below stays in range.
    if (bytes.size() < 13 || (bytes.substr(0, 6) != "GIF87a" && bytes.substr(0, 6) != "GIF89a"))
        return "the logo must be a GIF picture";
    // The logical screen's width and height, little-endian, follow the signature.
    const auto byte = [&](size_t at) { return static_cast<int>(static_cast<unsigned char>(bytes[at])); };
    // Little-endian: bytes 0x40 0x01 give 0x40 | 0x01 << 8 = 320.
    const int width = byte(6) | byte(7) << 8;
    const int height = byte(8) | byte(9) << 8;
    if (width < 1 || height < 1 || width > MaxLogoSide || height > MaxLogoSide)
        return "the logo must be 1 to " + std::to_string(MaxLogoSide) + " pixels wide and high";
    return std::nullopt;
}

std::string LogoPath(const std::string& dataDir, const std::string& siteId)
{
    return (std::filesystem::path(dataDir) / "logo" / (siteId + "_logo.gif")).string();
}

std::optional<std::string> WriteLogo(const std::string& dataDir, const std::string& siteId, std::string_view bytes)
{
    if (dataDir.empty())
        return "the service has no data folder (--data-dir) to keep logos in";
    std::error_code error;
    // A failure here is not reported on its own; the ofstream open below then fails and the "could
    // not be written" reason is returned.
    std::filesystem::create_directories(std::filesystem::path(dataDir) / "logo", error);
    const std::string target = LogoPath(dataDir, siteId);
    const std::string temporary = target + ".new";
    {
        // trunc clears any ".new" file left by an earlier failed write. The stream closes at the
        // end of this block, before permissions and rename touch the file.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return "the logo could not be written to " + target;
        }
    }
    // The picture is public, whatever the service's own umask.
    std::filesystem::permissions(temporary,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 error);
    // The temporary file sits in the same folder as the target, so the rename replaces the target
    // in one step.
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return "the logo could not be written to " + target;
    }
    return std::nullopt;
}
