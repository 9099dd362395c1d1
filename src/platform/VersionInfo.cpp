#include "platform/VersionInfo.h"

#include "platform/ElfSection.h"

#include <charconv>
#include <map>
#include <optional>
#include <unistd.h>

namespace {
constexpr const char* NoteSection = ".daubmate.version";
constexpr std::string_view NoteTag("DMVN\0", 5);

// Key/value pairs of the note, or nothing when the file carries no readable note.
std::optional<std::map<std::string, std::string>> ReadNote(const std::string& fileName)
{
    const std::optional<std::string> section = ReadElfSection(fileName, NoteSection);
    if (!section || section->compare(0, NoteTag.size(), NoteTag) != 0)
        return std::nullopt;
    std::map<std::string, std::string> entries;
    size_t pos = NoteTag.size();
    auto next = [&](std::string& out) {
        const size_t end = section->find('\0', pos);
        if (end == std::string::npos)
            return false;
        out = section->substr(pos, end - pos);
        pos = end + 1;
        return true;
    };
    std::string key, value;
    while (next(key) && !key.empty() && next(value))
        entries[key] = value;
    return entries;
}
} // namespace

TFileVersion ReadFileVersion(const std::string& fileName)
{
    TFileVersion version;
    const auto note = ReadNote(fileName);
    if (!note || !note->count("FileVersion"))
        return version;
    const std::string& text = note->at("FileVersion");
    uint16_t parts[4] = {0, 0, 0, 0};
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 4 && p < end; ++i) {
        const auto [next, ec] = std::from_chars(p, end, parts[i]);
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
    const auto note = ReadNote(fileName);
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

std::string OwnExecutablePath()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}
