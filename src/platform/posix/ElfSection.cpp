/*
 * Finds one named section in an ELF file by reading only the parts it needs: the file header, the
 * section header table, the section-name string table and then the matching section's bytes. Every
 * offset and size taken from the file is checked against the buffer or the file length before use,
 * and any check that fails gives nothing.
 */
#include "platform/posix/ElfSection.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace {
// Reads little-endian integers at an offset of a byte buffer, refusing to leave it.
class Reader
{
public:
    explicit Reader(const std::vector<char>& bytes) : m_bytes(bytes) {}

    bool Get(uint64_t offset, unsigned width, uint64_t& value) const
    {
        // Written as width > size - offset rather than offset + width > size, so a huge offset
        // cannot wrap around and pass.
        if (offset > m_bytes.size() || width > m_bytes.size() - offset)
            return false;
        value = 0;
        for (unsigned i = 0; i < width; ++i)
            value |= static_cast<uint64_t>(static_cast<unsigned char>(m_bytes[offset + i])) << (8 * i);
        return true;
    }

private:
    const std::vector<char>& m_bytes;
};

std::vector<char> ReadRange(std::ifstream& in, uint64_t offset, uint64_t size, uint64_t fileSize)
{
    if (offset > fileSize || size > fileSize - offset)
        return {};
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        return {};
    return bytes;
}
} // namespace

std::optional<std::string> ReadElfSection(const std::string& fileName, const std::string& sectionName)
{
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    const auto fileSize = static_cast<uint64_t>(in.tellg());
    const std::vector<char> header = ReadRange(in, 0, std::min<uint64_t>(64, fileSize), fileSize);
    // 52 bytes is a 32-bit ELF header; byte 5, the data encoding, must be 1 (little endian), the
    // only byte order Reader decodes.
    if (header.size() < 52 ||
        std::memcmp(header.data(),
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        header[5] != 1)
        return std::nullopt;
    // Byte 4 is the class: 1 for 32-bit, 2 for 64-bit, and a 64-bit file needs the full 64-byte
    // header.
    const bool is64 = header[4] == 2;
    if (!is64 && header[4] != 1)
        return std::nullopt;
    if (is64 && header.size() < 64)
        return std::nullopt;

    const Reader h(header);
    uint64_t shoff = 0, shentsize = 0, shnum = 0, shstrndx = 0;
    h.Get(is64 ? 0x28 : 0x20, is64 ? 8 : 4, shoff);
    h.Get(is64 ? 0x3A : 0x2E, 2, shentsize);
    h.Get(is64 ? 0x3C : 0x30, 2, shnum);
    h.Get(is64 ? 0x3E : 0x32, 2, shstrndx);
    const uint64_t minEntry = is64 ? 64 : 40;
    // Each entry must hold at least a standard section header (64 or 40 bytes) so the fields read
    // below lie inside it, and the string-table index must name an existing entry.
    if (shentsize < minEntry || shnum == 0 || shstrndx >= shnum)
        return std::nullopt;
    // For example, 30 entries of 64 bytes read 1920 bytes starting at the table offset.
    const std::vector<char> table = ReadRange(in, shoff, shentsize * shnum, fileSize);
    if (table.empty())
        return std::nullopt;
    const Reader t(table);

    // Section header fields: name offset, file offset and size.
    auto field = [&](uint64_t index, uint64_t off64, uint64_t off32, uint64_t& value) {
        return t.Get(index * shentsize + (is64 ? off64 : off32), is64 ? 8 : 4, value);
    };
    uint64_t namesOffset = 0, namesSize = 0;
    if (!field(shstrndx, 0x18, 0x10, namesOffset) || !field(shstrndx, 0x20, 0x14, namesSize))
        return std::nullopt;
    const std::vector<char> names = ReadRange(in, namesOffset, namesSize, fileSize);

    for (uint64_t i = 0; i < shnum; ++i) {
        uint64_t nameIndex = 0, offset = 0, size = 0;
        if (!t.Get(i * shentsize, 4, nameIndex) || !field(i, 0x18, 0x10, offset) || !field(i, 0x20, 0x14, size))
            return std::nullopt;
        // A name index outside the string table skips that section instead of ending the search.
        if (nameIndex >= names.size())
            continue;
        const char* name = names.data() + nameIndex;
        const size_t maxLen = names.size() - nameIndex;
        // strnlen stops at the table's end when a name lacks its terminating zero, and equal
        // length plus equal bytes means an exact match, so ".note" does not match ".note.gnu".
        if (strnlen(name, maxLen) == sectionName.size() &&
            std::memcmp(name, sectionName.data(), sectionName.size()) == 0) {
            const std::vector<char> bytes = ReadRange(in, offset, size, fileSize);
            if (bytes.size() != size)
                return std::nullopt;
            return std::string(bytes.begin(), bytes.end());
        }
    }
    return std::nullopt;
}
