/*
 * Reads name-value pairs stored in an ELF section of a program file, and finds the running
 * program's own path.
 */
#include "platform/VersionResource.h"

#include "platform/posix/ElfSection.h"

#include <unistd.h>

namespace {
constexpr const char* NoteSection = ".daubmate.version";
constexpr std::string_view NoteTag("DMVN\0", 5);
} // namespace

std::optional<std::map<std::string, std::string>> ReadVersionResource(const std::string& fileName)
{
    const std::optional<std::string> section = ReadElfSection(fileName, NoteSection);
    // The section must start with the five-byte tag, its null included; otherwise there is no
    // result.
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
    // After the tag come null-terminated keys and values in turn. Reading stops at an empty key or
    // at a string with no closing null, and a repeated key keeps its last value.
    while (next(key) && !key.empty() && next(value))
        entries[key] = value;
    return entries;
}

std::string OwnExecutablePath()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    // readlink adds no terminator, so the returned length bounds the string. Failure gives an
    // empty path.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}
