/*
 * Turns the key/value texts of an executable's version resource into a numeric file version and a
 * set of descriptive texts, and formats a version as dotted text.
 */
#include "platform/VersionInfo.h"

#include "platform/VersionResource.h"

#include <charconv>

TFileVersion ReadFileVersion(const std::string& fileName)
{
    TFileVersion version;
    const auto note = ReadVersionResource(fileName);
    if (!note || !note->count("FileVersion"))
        return version;
    const std::string& text = note->at("FileVersion");
    uint16_t parts[4] = {0, 0, 0, 0};
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 4 && p < end; ++i) {
        const auto [next, ec] = std::from_chars(p, end, parts[i]);
        // A part that is no number or exceeds 65535 makes the whole version zeros.
        if (ec != std::errc())
            return TFileVersion{};
        p = next;
        if (p < end && *p == '.')
            ++p;
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

TVersionDescription ReadVersionInfo(const std::string& fileName)
{
    TVersionDescription d;
    const auto note = ReadVersionResource(fileName);
    // Without a "Translation" entry every text stays empty even when other keys exist; with one,
    // each key that is absent gives empty text.
    if (!note || !note->count("Translation"))
        return d;
    auto get = [&](const char* key) {
        const auto it = note->find(key);
        return it == note->end() ? std::string() : it->second;
    };
    d.CompanyName = get("CompanyName");
    d.FileDescription = get("FileDescription");
    d.InternalName = get("InternalName");
    d.LegalCopyright = get("LegalCopyright");
    d.LegalTrademarks = get("LegalTrademarks");
    d.OriginalFileName = get("OriginalFileName");
    d.ProductVersion = get("ProductVersion");
    d.Comments = get("Comments");
    return d;
}

std::string FormatClientVersion(const TFileVersion& v)
{
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.release) + "." +
           std::to_string(v.build);
}
